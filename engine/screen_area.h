// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/core/rect.h"

#include <mutex>

namespace vidmora {

enum TScreenRegion : std::uint8_t { SelObject, FreeHand, FixedMoving, FixedStable, FullScreen };

// Screens lie within 16-bit coordinates (the X protocol's, and the desktops' that cast them):
// no area of one starts or reaches further from 0 than this, so an area's right and bottom
// edges and its pixel counts stay far within an int.
inline constexpr int MostScreenCoordinate = 32767;

// The capture rectangle (virtual-screen pixels) and the kind of region it stands for. The
// user interface and the preview tick write it while a recording thread reads it, so each
// access takes a short lock and a frame reads the rectangle at once (Rect).
class TScreenArea {
public:
    TScreenArea() = default;
    TScreenArea(const TScreenArea& other) { Assign(other); }
    TScreenArea& operator=(const TScreenArea& other) {
        Assign(other);
        return *this;
    }
    // Copies every property of Other.
    void Assign(const TScreenArea& other);

    TScreenRegion ScreenRegion() const;
    int ScreenLeft() const { return Rect().Left; }
    int ScreenTop() const { return Rect().Top; }
    int ScreenWidth() const { return Rect().Width; }
    int ScreenHeight() const { return Rect().Height; }
    TRect Rect() const;

    void SetScreenRegion(TScreenRegion value);
    void SetScreenLeft(int value);
    void SetScreenTop(int value);
    void SetScreenWidth(int value);
    void SetScreenHeight(int value);
    void SetRect(const TRect& rect);

private:
    mutable std::mutex FLock;
    TScreenRegion FRegion = FixedMoving;
    TRect FRect{0, 0, 300, 300};
};

// Moves an area of its own size so that the point (X, Y) is at its centre, then pushes it
// back inside Bounds, left and top first (an area larger than the bounds ends with its right
// and bottom edges on them).
TRect PlaceAroundPoint(const TRect& area, int x, int y, const TRect& bounds);

// Cuts Area down to Bounds, left and top first.
TRect ClipToBounds(const TRect& area, const TRect& bounds);

} // namespace vidmora
