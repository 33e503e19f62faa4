// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/core/bitmap.h"
#include "platform/x11/display.h"

#include <cstdint>
#include <vector>

namespace vidmora {

// The mouse cursor as the server shows it: its position on the screen, its hot spot and
// its picture (premultiplied ARGB, one 32-bit value a pixel, rows top to bottom).
struct TCursorImage {
    int X = 0;
    int Y = 0;
    int HotX = 0;
    int HotY = 0;
    int Width = 0;
    int Height = 0;
    unsigned long Serial = 0;
    std::vector<std::uint32_t> Pixels;
};

// Reads the current cursor through Connection (XFixes); false when the server cannot tell.
// The picture is converted only when the cursor's shape has changed since the last read
// into the same Cursor.
bool ReadCursor(TXConnection& connection, TCursorImage& cursor);

// Draws the cursor's picture with its top-left corner at (X, Y) of a 32-bit bitmap,
// blended by its alpha; the parts outside the bitmap are left out.
void DrawCursor(TBitmap& bitmap, int x, int y, const TCursorImage& cursor);

// The mouse pointer's position on the screen; false without an X server.
bool CursorPosition(int& x, int& y);

} // namespace vidmora
