// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/core/bitmap.h"
#include "platform/core/changed_rows.h"
#include "platform/core/rect.h"
#include "platform/core/screen_source.h"
#include "platform/x11/display.h"

#include <memory>

namespace vidmora {

// Copies rectangles of the screen into 32-bit bitmaps. Through MIT-SHM the server writes a
// frame straight into shared memory that the bitmap then holds (no copy); the memory goes
// back to the grabber when the last copy of that bitmap is gone, and a few frames can be
// held at once. Without shared memory, or for a rectangle that reaches past the screen,
// plain XGetImage is used. It has its own X connection, so a recording thread can grab while
// the user interface runs; one thread uses it at a time.
class TScreenGrabber {
public:
    // UseSharedMemory false forces plain XGetImage (to compare the two).
    explicit TScreenGrabber(bool useSharedMemory = true);
    ~TScreenGrabber();
    TScreenGrabber(const TScreenGrabber&) = delete;
    TScreenGrabber& operator=(const TScreenGrabber&) = delete;

    // False without an X server or with a screen format other than 32-bit true colour.
    bool Valid() const;
    bool UsesSharedMemory() const;
    // The grabber's X connection, for other queries on the same thread (the cursor).
    TXConnection& Connection();

    // Bitmap becomes Area's size at 32 bits and receives the screen's pixels; what lies
    // outside the screen is black (also with the inverting copy). False when the server
    // refused the grab; the bitmap is then black.
    bool Grab(const TRect& area, TBitmap& bitmap, TRasterOp op = TRasterOp::Copy);

    // Whether a grab of Area now could give other pixels than this grabber's last grab: false
    // only when that grab was of Area and succeeded, the screen kept its size, and the X
    // server's DAMAGE extension says that nothing was drawn into Area since. True without
    // DAMAGE. One round trip.
    bool ChangedSinceLastGrab(const TRect& area);

    // The rows of the last grab's area (from its top) in which it may differ from the grab
    // before it: every row unless both were of the same area, the screen kept its size and
    // DAMAGE told what was drawn in between.
    TChangedRows ChangedRowsOfLastGrab() const;

private:
    struct TState;
    std::unique_ptr<TState> FState;
};

} // namespace vidmora
