// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/x11_screen_source.h"

#include "platform/x11/monitors.h"

namespace vidmora {

// Passes frame requests to one grabber and keeps the last cursor read as state between ReadCursor
// and DrawCursor, so a read must come before the drawing. Grab ignores its cursor argument.
bool TX11ScreenSource::Grab(const TRect& area, TBitmap& bitmap, TRasterOp op, TCursorShown) {
    return FGrabber.Grab(area, bitmap, op);
}

bool TX11ScreenSource::ChangedSinceLastGrab(const TRect& area) {
    return FGrabber.ChangedSinceLastGrab(area);
}

TChangedRows TX11ScreenSource::ChangedRowsOfLastGrab() const {
    return FGrabber.ChangedRowsOfLastGrab();
}

TCursorMark TX11ScreenSource::ReadCursor() {
    // Uses the grabber's connection, so it belongs on the grabbing thread. After a failed read
    // DrawCursor leaves the frame alone.
    FCursorRead = vidmora::ReadCursor(FGrabber.Connection(), FCursor);
    if (!FCursorRead) return {};
    return {true,          FCursor.X - FCursor.HotX, FCursor.Y - FCursor.HotY,
            FCursor.Width, FCursor.Height,           FCursor.Serial};
}

void TX11ScreenSource::DrawCursor(TBitmap& frame, const TRect& area) {
    // Screen position to frame position: X 100, area.Left 80 and HotX 4 put the image's left edge
    // at 16.
    if (FCursorRead)
        vidmora::DrawCursor(frame, FCursor.X - area.Left - FCursor.HotX,
                            FCursor.Y - area.Top - FCursor.HotY, FCursor);
}

bool TX11ScreenSource::Lost() {
    return FGrabber.Connection().Lost();
}

std::string TX11ScreenSource::Problem() const {
    return {};
}

std::vector<TRect> TX11ScreenSource::Monitors() {
    return vidmora::Monitors();
}

bool TX11ScreenSource::CursorPosition(int& x, int& y) {
    return vidmora::CursorPosition(x, y);
}

} // namespace vidmora
