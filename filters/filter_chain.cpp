#include "filters/filter_chain.h"

#include "filters/colour_filters.h"
#include "filters/rotation.h"

#include <cstring>

namespace vidmora {

void ApplyFilterStep(TBitmap& work, std::atomic<std::uint16_t>& selected,
                     const TFilterValueSet& values,
                     const std::function<void(const std::string&)>& notice) {
    struct TStep {
        TUseFilter Member;
        std::function<void(TBitmap&)> Apply;
    };
    const TStep steps[] = {
        {UseBrightness, [&](TBitmap& b) { ApplyBrightness(b, values.ValueBrightness); }},
        {UseContrast, [&](TBitmap& b) { ApplyContrast(b, values.ValueContrast); }},
        {UseDarkness, [&](TBitmap& b) { ApplyDarkness(b, values.ValueDarkness); }},
        {UseSaturation, [&](TBitmap& b) { ApplySaturation(b, values.ValueSaturation); }},
        {UseColorNoise, [&](TBitmap& b) { ApplyColorNoise(b, values.ValueColorNoise); }},
        {UseMonoNoise, [&](TBitmap& b) { ApplyMonoNoise(b, values.ValueMonoNoise); }},
        {UsePosterize, [&](TBitmap& b) { ApplyPosterize(b, values.ValuePosterize); }},
        {UseColorAdjust,
         [&](TBitmap& b) {
             ApplyColorAdjust(b, values.ValueRedColor, values.ValueGreenColor,
                              values.ValueBlueColor);
         }},
        {UseGrayScale, ApplyGrayScale},
        {UseSepia, ApplySepia},
    };
    for (const TStep& step : steps) {
        if (!TUseFilters::FromBits(selected.load()).Contains(step.Member)) continue;
        if (CanFilterFrame(&work)) {
            step.Apply(work);
            continue;
        }
        selected.fetch_and(static_cast<std::uint16_t>(~TUseFilters{step.Member}.Bits()));
        if (notice) notice(FilterRefusedNotice);
    }
}

void ApplyRotationStep(TBitmap& frame, TPixelFormat colors, TScreenRotate rotate) {
    TBitmap work = frame;
    work.SetPixelFormat(colors);
    switch (rotate) {
    case RLeft:
    case RRight: {
        TBitmap turned;
        RotateBitmap(work, turned, rotate == RLeft ? 90 : 270, clBlack);
        work = std::move(turned);
        break;
    }
    case RReverse:
        FlipBitmap(&work, 2);
        break;
    case RHorizontal:
        FlipBitmap(&work, 0);
        break;
    case RVertical:
        FlipBitmap(&work, 1);
        break;
    }
    if (work.Width() < frame.Width() || work.Height() < frame.Height()) {
        for (int row = 0; row < frame.Height(); ++row)
            std::memset(frame.ScanLine(row), 0, static_cast<std::size_t>(frame.BytesPerLine()));
    }
    frame.Draw(0, 0, work);
}

} // namespace vidmora
