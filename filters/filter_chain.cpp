// SPDX-License-Identifier: GPL-3.0-or-later
#include "filters/filter_chain.h"

#include "filters/colour_filters.h"
#include "filters/rotation.h"

#include <QPainter>
#include <algorithm>
#include <cstring>
#include <iterator>

namespace vidmora {

namespace {

// The colour filters in the order they apply.
constexpr TUseFilter FilterSteps[] = {UseBrightness, UseContrast,  UseDarkness,  UseSaturation,
                                      UseColorNoise, UseMonoNoise, UsePosterize, UseColorAdjust,
                                      UseGrayScale,  UseSepia};

void ApplyFilter(TUseFilter filter, TBitmap& work, const TFilterValueSet& values) {
    switch (filter) {
    case UseBrightness:
        return ApplyBrightness(work, values.ValueBrightness);
    case UseContrast:
        return ApplyContrast(work, values.ValueContrast);
    case UseDarkness:
        return ApplyDarkness(work, values.ValueDarkness);
    case UseSaturation:
        return ApplySaturation(work, values.ValueSaturation);
    case UseColorNoise:
        return ApplyColorNoise(work, values.ValueColorNoise);
    case UseMonoNoise:
        return ApplyMonoNoise(work, values.ValueMonoNoise);
    case UsePosterize:
        return ApplyPosterize(work, values.ValuePosterize);
    case UseColorAdjust:
        return ApplyColorAdjust(work, values.ValueRedColor, values.ValueGreenColor,
                                values.ValueBlueColor);
    case UseGrayScale:
        return ApplyGrayScale(work);
    case UseSepia:
        return ApplySepia(work);
    default:
        return;
    }
}

} // namespace

// A set holding only UseReverseColor or UseRotateImage gives false, since FilterSteps lists
// neither.
bool SelectsFilterStep(TUseFilters selected) {
    return std::any_of(std::begin(FilterSteps), std::end(FilterSteps),
                       [selected](TUseFilter filter) { return selected.Contains(filter); });
}

void ApplyFilterStep(TBitmap& work, std::atomic<std::uint16_t>& selected,
                     const TFilterValueSet& values,
                     const std::function<void(const std::string&)>& notice) {
    for (TUseFilter filter : FilterSteps) {
        // The set is read afresh for each filter, so a change made by another thread during the
        // frame counts for the filters still to come.
        if (!TUseFilters::FromBits(selected.load()).Contains(filter)) continue;
        if (CanFilterFrame(&work)) {
            ApplyFilter(filter, work, values);
            continue;
        }
        // Clears this one bit atomically, so bits another thread changes meanwhile survive.
        // UseSepia has ordinal 2, so its bit is 4 and the mask 0xFFFB. A refused frame with three
        // colour filters selected loses all three and gives three notices.
        selected.fetch_and(static_cast<std::uint16_t>(~TUseFilters{filter}.Bits()));
        if (notice) notice(FilterRefusedNotice);
    }
}

void ApplyRotationStep(TBitmap& frame, TPixelFormat colors, TScreenRotate rotate) {
    TBitmap work = frame;
    // Reducing to the recording depth first limits the colours to those it can hold, and they stay
    // so limited after the return to 32 bits.
    work.SetPixelFormat(colors);
    switch (rotate) {
    case RLeft:
    case RRight: {
        TBitmap turned;
        // Angles run counter-clockwise, so a turn to the right is 270 degrees.
        RotateBitmap(work, turned, rotate == RLeft ? 90 : 270, clBlack);
        work = std::move(turned);
        break;
    }
    case RReverse:
        // Mirroring both ways equals a half turn and keeps the size.
        FlipBitmap(&work, 2);
        break;
    case RHorizontal:
        FlipBitmap(&work, 0);
        break;
    case RVertical:
        FlipBitmap(&work, 1);
        break;
    }
    // The mirrors leave the bitmap at the recording depth, while a quarter turn has already made
    // it 32 bits.
    work.SetPixelFormat(pf32bit);
    frame = std::move(work);
}

void FitWhole(TBitmap& frame, int width, int height) {
    if (frame.Width() == width && frame.Height() == height) return;
    TBitmap fitted(width, height, pf32bit);
    fitted.Image().fill(Qt::black);
    // An empty frame has no shape to scale and ends as a wholly black picture.
    if (!frame.Empty()) {
        // An 800 x 600 frame fitted into 1920 x 1080 becomes 1440 x 1080, drawn from x = 240 with
        // bars of 240 on both sides.
        const QSize size = frame.Image().size().scaled(width, height, Qt::KeepAspectRatio);
        // The painter lives only in this block, so it has finished with the image before the
        // bitmap is moved out.
        QPainter painter(&fitted.Image());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(
            QRect(QPoint((width - size.width()) / 2, (height - size.height()) / 2), size),
            frame.Image());
    }
    frame = std::move(fitted);
}

} // namespace vidmora
