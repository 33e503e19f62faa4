// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/cursor.h"

#include "platform/core/rect.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <algorithm>

namespace vidmora {

// Fetches the pointer's picture from the X server and paints it into a bitmap in software.
// ReadCursor fills a TCursorImage that the caller keeps between calls, since the serial and size
// stored there decide whether the pixels are converted again. DrawCursor works from that copy
// alone and never asks the server. CursorPosition is independent of both and goes through the
// shared connection.
bool ReadCursor(TXConnection& connection, TCursorImage& cursor) {
    if (!connection.Valid()) return false;
    Display* display = connection.Get();
    int eventBase = 0, errorBase = 0;
    if (!XFixesQueryExtension(display, &eventBase, &errorBase)) return false;
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    if (!image) return false;
    cursor.X = image->x;
    cursor.Y = image->y;
    cursor.HotX = image->xhot;
    cursor.HotY = image->yhot;
    // Position and hot spot are refreshed on each successful read; the empty check forces the
    // first conversion into a fresh TCursorImage.
    if (image->cursor_serial != cursor.Serial || cursor.Width != image->width ||
        cursor.Height != image->height || cursor.Pixels.empty()) {
        cursor.Serial = image->cursor_serial;
        cursor.Width = image->width;
        cursor.Height = image->height;
        // XFixes hands out one pixel per unsigned long, whatever the size of a long.
        cursor.Pixels.assign(image->pixels, image->pixels + image->width * image->height);
    }
    XFree(image);
    return true;
}

void DrawCursor(TBitmap& bitmap, int x, int y, const TCursorImage& cursor) {
    if (bitmap.PixelFormat() != pf32bit || bitmap.Empty()) return;
    // Clipping keeps both buffers in range: a cursor 16 wide at x = -3 is drawn in columns 0 to
    // 12, starting with its pixel 3.
    const TRect drawn = Intersect(TRect{x, y, cursor.Width, cursor.Height},
                                  TRect{0, 0, bitmap.Width(), bitmap.Height()});
    for (int row = drawn.Top; row < drawn.Bottom(); ++row) {
        auto* out = reinterpret_cast<std::uint32_t*>(bitmap.ScanLine(row));
        const std::uint32_t* in = cursor.Pixels.data() + (row - y) * cursor.Width;
        for (int column = drawn.Left; column < drawn.Right(); ++column) {
            const std::uint32_t source = in[column - x];
            const std::uint32_t alpha = source >> 24;
            if (alpha == 0) continue;
            if (alpha == 255) {
                // The bitmap's own fourth byte is kept; only the colours are replaced.
                out[column] = (out[column] & 0xFF000000u) | (source & 0xFFFFFFu);
                continue;
            }
            const std::uint32_t target = out[column];
            std::uint32_t blended = target & 0xFF000000u;
            // With alpha 128, a premultiplied 64 over 200 gives 64 + (200 * 127 + 127) / 255 =
            // 164; the 127 rounds to nearest.
            for (int shift = 0; shift < 24; shift += 8) {
                const std::uint32_t over = (source >> shift) & 0xFF;
                const std::uint32_t under = (target >> shift) & 0xFF;
                // Premultiplied: the picture's value plus what shows through.
                const std::uint32_t value = over + (under * (255 - alpha) + 127) / 255;
                // A colour larger than its alpha could pass 255 and carry into the next channel
                // without this cap.
                blended |= std::min<std::uint32_t>(value, 255) << shift;
            }
            out[column] = blended;
        }
    }
}

bool CursorPosition(int& x, int& y) {
    auto shared = SharedXConnection();
    if (!shared.Connection.Valid()) return false;
    Window root = 0, child = 0;
    int windowX = 0, windowY = 0;
    unsigned int mask = 0;
    // Also false when the pointer is on another screen of the server.
    return XQueryPointer(shared.Connection.Get(), shared.Connection.Root(), &root, &child, &x, &y,
                         &windowX, &windowY, &mask);
}

} // namespace vidmora
