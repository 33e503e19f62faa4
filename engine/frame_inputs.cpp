#include "engine/frame_inputs.h"

#include "engine/orvane.h"
#include "engine/screen_sources.h"

#include <QDateTime>
#include <QGuiApplication>

namespace vidmora {

std::optional<TFrameInputs>& ThisThreadLastFrame() {
    thread_local std::optional<TFrameInputs> lastFrame;
    return lastFrame;
}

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
    if (inputs.CursorWanted) inputs.Cursor = ThisThreadScreenSource().ReadCursor();
    inputs.Filters = FUseFilters.load();
    inputs.Values = FFilterValues.Snapshot();
    const TUseFilters filters = TUseFilters::FromBits(inputs.Filters);
    inputs.DrawnAnew = (FOvelayDrawing && OnOverlay && FActive) ||
                       filters.Contains(UseColorNoise) || filters.Contains(UseMonoNoise);
    return inputs;
}

bool TOrvane::FrameWouldRepeat(std::uint8_t invert, const TRect& area, TPixelFormat colors) {
    const std::optional<TFrameInputs>& lastFrame = ThisThreadLastFrame();
    if (!lastFrame) return false;
    const TFrameInputs now = ReadFrameInputs(invert, area, colors);
    return !now.DrawnAnew && now == *lastFrame &&
           !ThisThreadScreenSource().ChangedSinceLastGrab(area);
}

} // namespace vidmora
