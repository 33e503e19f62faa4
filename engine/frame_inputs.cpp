#include "engine/frame_inputs.h"

#include "engine/orvane.h"

#include <QDateTime>
#include <QGuiApplication>

namespace vidmora {

TThreadGrabber& ThisThreadGrabber() {
    thread_local TThreadGrabber grabber;
    return grabber;
}

TFrameInputs TOrvane::ReadFrameInputs(std::uint8_t invert, const TRect& area, TPixelFormat colors) {
    TThreadGrabber& thread = ThisThreadGrabber();
    TFrameInputs inputs;
    inputs.Area = area;
    inputs.Invert = invert;
    inputs.Colors = colors;
    // Text needs Qt's fonts, which need a GUI application (a recorder can exist without one).
    if (qGuiApp && (!OnTimeStampWanted || OnTimeStampWanted(this)))
        inputs.TimeStamp =
            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss"));
    inputs.CursorDrawn = FRecordCursor && ReadCursor(thread.Grabber.Connection(), thread.Cursor);
    if (inputs.CursorDrawn) {
        inputs.CursorX = thread.Cursor.X - thread.Cursor.HotX;
        inputs.CursorY = thread.Cursor.Y - thread.Cursor.HotY;
        inputs.CursorShape = thread.Cursor.Serial;
    }
    inputs.Filters = FUseFilters.load();
    inputs.Values = FFilterValues.Snapshot();
    const TUseFilters filters = TUseFilters::FromBits(inputs.Filters);
    inputs.DrawnAnew = (FOvelayDrawing && OnOverlay && FActive) ||
                       filters.Contains(UseColorNoise) || filters.Contains(UseMonoNoise);
    return inputs;
}

bool TOrvane::FrameWouldRepeat(std::uint8_t invert, const TRect& area, TPixelFormat colors) {
    TThreadGrabber& thread = ThisThreadGrabber();
    if (!thread.LastFrame) return false;
    const TFrameInputs now = ReadFrameInputs(invert, area, colors);
    return !now.DrawnAnew && now == *thread.LastFrame && !thread.Grabber.ChangedSinceLastGrab(area);
}

} // namespace vidmora
