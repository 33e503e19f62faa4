// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/core/bitmap.h"
#include "platform/core/changed_rows.h"
#include "platform/core/rect.h"

#include <string>
#include <vector>

namespace vidmora {

// How grabbed pixels are put into the frame: as they are, or with every bit inverted.
enum class TRasterOp { Copy, InvertedCopy };

// Whether the mouse cursor belongs into the frames.
enum class TCursorShown { No, Yes };

// The mouse cursor a source draws into its frames: where its image's corner lies on the screen,
// its image's size, and which shape it has. Two equal marks draw the same picture.
struct TCursorMark {
    bool Drawn = false; // false where the frames carry the cursor, or it cannot be read
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    unsigned long Shape = 0; // the shape's serial number
    bool operator==(const TCursorMark&) const = default;
};

// Where the recorder's frames come from: the X server, or the desktop's screen cast on Wayland.
// One thread uses a source at a time, unless the source says otherwise.
class TScreenSource {
public:
    virtual ~TScreenSource() = default;

    // Bitmap becomes Area's size at 32 bits and receives the screen's pixels; what lies outside
    // the screen is black (also with the inverting copy). Cursor tells a source whose frames
    // come with the cursor in them whether to ask for it. False when there are no pixels; the
    // bitmap is then black or empty.
    virtual bool Grab(const TRect& area, TBitmap& bitmap, TRasterOp op, TCursorShown cursor) = 0;

    // True where something may have been drawn into Area since this thread's last grab of it,
    // and wherever the source cannot tell; false only for a screen known to be unchanged there.
    virtual bool ChangedSinceLastGrab(const TRect& area) = 0;

    // The rows of this thread's last grab (from its area's top) in which it may differ from
    // the grab before it; every row wherever the source cannot tell.
    virtual TChangedRows ChangedRowsOfLastGrab() const { return TChangedRows::Every(); }

    // Reads the mouse cursor that DrawCursor draws next, where the frames do not carry it.
    virtual TCursorMark ReadCursor() = 0;

    // Draws the mouse cursor as ReadCursor read it last into a frame grabbed at Area.
    virtual void DrawCursor(TBitmap& frame, const TRect& area) = 0;

    // True once the screen has gone away for good (the X server ended, the desktop ended the
    // screen cast): what was recorded is kept.
    virtual bool Lost() = 0;

    // Why the last Grab gave no pixels, in the user's words; empty where there is no more to say
    // than that the grab failed.
    virtual std::string Problem() const = 0;

    // The monitors, the primary one first; empty where the source has no screen.
    virtual std::vector<TRect> Monitors() = 0;

    // The mouse pointer's position on the screen; false where the source cannot tell.
    virtual bool CursorPosition(int& x, int& y) = 0;

    // Whether CursorPosition can tell at all (a following area needs it).
    virtual bool TellsCursorPosition() { return true; }

    // Has the desktop pick a window to record from now on (its own chooser asks the user), and
    // sets Area to the window's place in the source's frames. False where the source picks no
    // windows this way (Problem empty), or the desktop did not give one (Problem says why).
    virtual bool PickWindow(TRect&, std::string& problem) {
        problem.clear();
        return false;
    }

    // True after a Grab that gave no pixels because the screen, live, has sent no picture yet
    // (a still screen sends its first when it changes): a later Grab may give them.
    virtual bool AwaitingFirstPicture() { return false; }
};

} // namespace vidmora
