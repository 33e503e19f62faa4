#pragma once

#include "filters/filter_settings.h"
#include "platform/core/pixel_format.h"
#include "platform/core/rect.h"
#include "platform/x11/cursor.h"
#include "platform/x11/screen_grab.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace vidmora {

// What goes into a frame besides the screen's pixels. Two frames of an unchanged screen with
// equal inputs are the same picture, unless the inputs draw each frame anew (noise, an
// overlay, whose pictures are their own).
struct TFrameInputs {
    TRect Area;
    std::uint8_t Invert = 0;
    TPixelFormat Colors = pf32bit;
    QString TimeStamp; // the text drawn; empty when none is
    bool CursorDrawn = false;
    int CursorX = 0;
    int CursorY = 0;
    unsigned long CursorShape = 0; // the cursor's serial number
    std::uint16_t Filters = 0;
    TFilterValueSet Values;
    bool DrawnAnew = false;
    bool operator==(const TFrameInputs&) const = default;
};

// Each thread that grabs (a recording thread, the main thread) has its own X connection, and
// remembers what its last frame was made of.
struct TThreadGrabber {
    TScreenGrabber Grabber;
    TCursorImage Cursor;
    // The inputs of the last frame grabbed whole; none after a failed grab.
    std::optional<TFrameInputs> LastFrame;
};

TThreadGrabber& ThisThreadGrabber();

} // namespace vidmora
