// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/orvane.h"

#include "engine/frame_inputs.h"
#include "engine/screen_sources.h"
#include "filters/filter_chain.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <cstring>
#include <unistd.h>

namespace vidmora {

namespace {

void InvertPixels(TBitmap& frame) {
    for (int row = 0; row < frame.Height(); ++row) {
        auto* pixels = reinterpret_cast<std::uint32_t*>(frame.ScanLine(row));
        for (int x = 0; x < frame.Width(); ++x)
            pixels[x] = ~pixels[x];
    }
}

// The date and time's Text, black on white, with its top-left corner at (X, Y). Returns the
// rows it covers.
TRowSpan DrawTimeStamp(TBitmap& frame, const QString& text, int x, int y) {
    // The font and its metrics are looked up once per grabbing thread, not once per frame.
    thread_local const QFont font = [] {
        QFont stampFont(QStringLiteral("DejaVu Sans"));
        stampFont.setPixelSize(13);
        stampFont.setBold(true);
        return stampFont;
    }();
    thread_local const QFontMetrics metrics(font);
    QPainter painter(&frame.Image());
    painter.setFont(font);
    const QRect box(x, y, metrics.horizontalAdvance(text), metrics.height());
    painter.fillRect(box, Qt::white);
    painter.setPen(Qt::black);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop, text);
    return {box.top(), box.bottom() + 1};
}

} // namespace

TDibHandle TOrvane::GrabFrame(TGrabMode mode, TBitmap* bitmap, std::uint8_t invert, int height,
                              int width, int top, int left) {
    return GrabFrameAt(mode, bitmap, invert, TRect{left, top, width, height}, FColors);
}

TDibHandle TOrvane::GrabFrameAt(TGrabMode mode, TBitmap* bitmap, std::uint8_t invert,
                                const TRect& area, TPixelFormat colors, TFrameSize fitInto) {
    return GrabFrameWith(mode, bitmap, ReadFrameInputs(invert, area, colors), fitInto);
}

TDibHandle TOrvane::GrabFrameWith(TGrabMode mode, TBitmap* bitmap, const TFrameInputs& inputs,
                                  TFrameSize fitInto) {
    TScreenSource& source = ThisThreadScreenSource();
    const TRect& area = inputs.Area;
    const std::uint8_t invert = inputs.Invert;
    const TPixelFormat colors = inputs.Colors;
    const TRasterOp op = invert ? TRasterOp::InvertedCopy : TRasterOp::Copy;
    const int left = area.Left, top = area.Top, width = area.Width, height = area.Height;

    std::optional<TFrameInputs>& lastFrame = ThisThreadLastFrame();
    const std::optional<TFrameInputs> previousFrame = lastFrame;
    lastFrame.reset();

    // The screen copy.
    TBitmap frame;
    const bool grabbed = source.Grab(TRect{left, top, width, height}, frame, op,
                                     inputs.CursorWanted ? TCursorShown::Yes : TCursorShown::No);
    if (!grabbed && mode != gmBitmap) {
        // The screen is gone (the session ended, the server crashed): the run ends as a
        // stop does, and the capture loop keeps the frames it wrote.
        if (source.Lost()) {
            FinishRecording();
            return nullptr;
        }
        // A live screen that sent no picture yet: the caller may grab again.
        if (source.AwaitingFirstPicture()) return nullptr;
        // A reason of the source's own (the desktop refused, say) is for the caller to tell.
        if (!source.Problem().empty()) return nullptr;
        // No pixels to convert: the frame DIB cannot be made.
        // The run ends, thrown away, by its one end path, which tells this with its own error.
        CancelCapture();
        const std::string problem = "Error retrieving image bits";
        if (gettid() == FRecordThreadId)
            ThisThreadGrabProblem() = problem;
        else
            RaiseError(problem);
        return nullptr;
    }
    if (frame.Empty()) return nullptr;

    // The time stamp.
    TRowSpan stampRows;
    if (!inputs.TimeStamp.isEmpty())
        stampRows = DrawTimeStamp(frame, inputs.TimeStamp, width - 200, height - 43);

    // The cursor.
    if (inputs.Cursor.Drawn) source.DrawCursor(frame, area);

    // An overlay that the effects apply to; it is drawn in the screen's own colours.
    const bool overlay = FOvelayDrawing && OnOverlay && FActive;
    if (overlay && FEffectToOvelayDraw) {
        if (invert) InvertPixels(frame);
        OnOverlay(this, frame, width, height);
        if (invert) InvertPixels(frame);
    }

    // Colour depth and filters through a work bitmap, then the rotation.
    const TUseFilters filters = TUseFilters::FromBits(inputs.Filters);
    const bool rotate = filters.Contains(UseRotateImage);
    const bool overlayAfter = overlay && !FEffectToOvelayDraw;
    TBitmap work = std::move(frame); // no copy of its pixels when the depth stays at 32 bits
    // A frame that only changes its depth, wanted as a DIB alone, is converted once: row by
    // row into the DIB (the same pixels as through a work bitmap).
    if (mode != gmDib || rotate || overlayAfter || SelectsFilterStep(filters)) {
        work.SetPixelFormat(colors);
        ApplyFilterStep(work, FUseFilters, inputs.Values,
                        [this](const std::string& text) { Notice(text); });
    }
    // The frame goes on at 32 bits only when a later step needs it; otherwise the work
    // bitmap is the result (back and forth to 32 bits would give the same pixels).
    // A frame turned since the run began, or no longer turned, fits into the run's size.
    const bool refit = rotate || fitInto.Width != work.Width() || fitInto.Height != work.Height();
    const bool fit = fitInto.Width > 0 && fitInto.Height > 0 && refit;
    if (rotate || overlayAfter || fit) {
        frame = work;
        frame.SetPixelFormat(pf32bit);
        if (rotate) ApplyRotationStep(frame, colors, inputs.Values.TypeScreenRotate);
        if (fit) FitWhole(frame, fitInto.Width, fitInto.Height);
        // An overlay on the finished frame.
        if (overlayAfter) OnOverlay(this, frame, frame.Width(), frame.Height());
        work = frame;
        work.SetPixelFormat(colors);
    }

    // A frame of the screen as it was: the next one may repeat it.
    if (grabbed) lastFrame = inputs;

    // The output.
    if (bitmap && (mode == gmBitmap || mode == gmBitmapAndDib)) *bitmap = work;
    if (mode == gmBitmap) return nullptr;
    TDibHandle dib =
        BitmapToDib(rotate || overlayAfter || fit ? frame : work, BitsPerPixel(colors));
    if (dib && grabbed)
        dib->SetChangedRows(
            FrameChangedRows(previousFrame, inputs, source.ChangedRowsOfLastGrab(), stampRows));
    return dib;
}

} // namespace vidmora
