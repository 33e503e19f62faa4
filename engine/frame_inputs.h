// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "filters/filter_settings.h"
#include "platform/core/changed_rows.h"
#include "platform/core/pixel_format.h"
#include "platform/core/rect.h"
#include "platform/core/screen_source.h"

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
    QString TimeStamp;         // the text drawn; empty when none is
    bool CursorWanted = false; // RecordCursor, which a source with the cursor in its frames obeys
    TCursorMark Cursor;        // the cursor drawn into the frame
    std::uint16_t Filters = 0;
    TFilterValueSet Values;
    bool DrawnAnew = false;
    bool operator==(const TFrameInputs&) const = default;
};

// The rows in which a frame with inputs Now may differ from the frame before it, with inputs
// Before: the rows Screen where the screen changed, the cursor's rows where it moved or changed
// shape, and Stamp's rows where the time stamp's text changed. Every row where more changed,
// where a step draws anew or mixes rows, and after no frame.
TChangedRows FrameChangedRows(const std::optional<TFrameInputs>& before, const TFrameInputs& now,
                              const TChangedRows& screen, TRowSpan stamp);

// The inputs of the calling thread's last frame grabbed whole; none after a failed grab. Each
// thread that grabs (a recording thread, the main thread) keeps its own.
std::optional<TFrameInputs>& ThisThreadLastFrame();

// Why the calling recording thread's last grab gave no frame, when the grab knows more than
// that it failed; the run tells it with its own error, once. Empty when it does not.
std::string& ThisThreadGrabProblem();

} // namespace vidmora
