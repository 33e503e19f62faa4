// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/frame_inputs.h"

#include "engine/orvane.h"
#include "engine/screen_sources.h"

#include <QDateTime>
#include <QGuiApplication>

namespace vidmora {

std::optional<TFrameInputs>& ThisThreadLastFrame() {
    // GrabFrameWith empties this before it grabs and fills it again only near its end, so an early
    // return leaves no frame to compare with.
    thread_local std::optional<TFrameInputs> lastFrame;
    return lastFrame;
}

std::string& ThisThreadGrabProblem() {
    thread_local std::string problem;
    return problem;
}

TChangedRows FrameChangedRows(const std::optional<TFrameInputs>& before, const TFrameInputs& now,
                              const TChangedRows& screen, TRowSpan stamp) {
    // Filters and colour tables may mix neighbouring pixels: only frames taken pixel by pixel
    // from the screen change where the screen did.
    const bool pixelByPixel = now.Filters == 0 && !now.DrawnAnew &&
                              (FrameBits(now.Colors) == 32 || FrameBits(now.Colors) == 24);
    // These differences can alter pixels outside the screen's changed rows. A stamp that vanishes
    // counts too: no stamp is drawn now, so its old rows are not known here.
    if (!before || !pixelByPixel || before->Area != now.Area || before->Invert != now.Invert ||
        before->Colors != now.Colors || before->Filters != now.Filters || before->DrawnAnew ||
        before->CursorWanted != now.CursorWanted ||
        before->TimeStamp.isEmpty() != now.TimeStamp.isEmpty())
        return TChangedRows::Every();
    TChangedRows rows = screen;
    const int height = now.Area.Height;
    // Both places count, the old one to be cleared and the new one to be drawn. Cursor rows are
    // screen rows: with Area.Top 100, a cursor at Y 150 and 24 high adds rows 50 up to 74.
    if (before->Cursor != now.Cursor)
        for (const TCursorMark& cursor : {before->Cursor, now.Cursor})
            if (cursor.Drawn)
                rows.Add(cursor.Y - now.Area.Top, cursor.Y - now.Area.Top + cursor.Height, height);
    if (before->TimeStamp != now.TimeStamp) rows.Add(stamp.First, stamp.End, height);
    return rows;
}

// Gathers the inputs before the grab, so that one set can serve both FrameWouldRepeat and
// GrabFrameWith. The stamp counts whole seconds, so frames within one second can have equal
// inputs.
TFrameInputs TOrvane::ReadFrameInputs(std::uint8_t invert, const TRect& area, TPixelFormat colors) {
    TFrameInputs inputs;
    inputs.Area = area;
    inputs.Invert = invert;
    inputs.Colors = colors;
    // Text needs Qt's fonts, which need a GUI application (a recorder can exist without one).
    if (qGuiApp && (!OnTimeStampWanted || OnTimeStampWanted(this)))
        inputs.TimeStamp =
            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss"));
    inputs.CursorWanted = FRecordCursor;
    // When the cursor is not wanted the default mark stays, and its movements do not make frames
    // differ.
    if (inputs.CursorWanted) inputs.Cursor = ThisThreadScreenSource().ReadCursor();
    inputs.Filters = FUseFilters.load();
    inputs.Values = FFilterValues.Snapshot();
    const TUseFilters filters = TUseFilters::FromBits(inputs.Filters);
    // The overlay condition matches the one in GrabFrameWith; the two must change together, or a
    // frame with an overlay could pass for a repeat.
    inputs.DrawnAnew = (FOvelayDrawing && OnOverlay && FActive) ||
                       filters.Contains(UseColorNoise) || filters.Contains(UseMonoNoise);
    return inputs;
}

bool TOrvane::FrameWouldRepeat(const TFrameInputs& now) {
    const std::optional<TFrameInputs>& lastFrame = ThisThreadLastFrame();
    // The source is asked last, only once there is an earlier frame with equal inputs.
    return lastFrame && !now.DrawnAnew && now == *lastFrame &&
           !ThisThreadScreenSource().ChangedSinceLastGrab(now.Area);
}

} // namespace vidmora
