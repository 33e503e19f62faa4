// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/screen_area.h"

namespace vidmora {

// Copies through locals, so the two locks are held one after the other and never together. Two
// threads that assign a to b and b to a at the same moment therefore cannot block each other for
// good.
void TScreenArea::Assign(const TScreenArea& other) {
    if (&other == this) return;
    TScreenRegion region;
    TRect rect;
    {
        std::lock_guard guard(other.FLock);
        region = other.FRegion;
        rect = other.FRect;
    }
    std::lock_guard guard(FLock);
    FRegion = region;
    FRect = rect;
}

TScreenRegion TScreenArea::ScreenRegion() const {
    std::lock_guard guard(FLock);
    return FRegion;
}

TRect TScreenArea::Rect() const {
    std::lock_guard guard(FLock);
    return FRect;
}

void TScreenArea::SetScreenRegion(TScreenRegion value) {
    std::lock_guard guard(FLock);
    FRegion = value;
}

// Moves the area without resizing it, as the width stays. A reader may see the rectangle between
// two such calls; SetRect changes all four values under one lock.
void TScreenArea::SetScreenLeft(int value) {
    std::lock_guard guard(FLock);
    FRect.Left = value;
}

void TScreenArea::SetScreenTop(int value) {
    std::lock_guard guard(FLock);
    FRect.Top = value;
}

void TScreenArea::SetScreenWidth(int value) {
    std::lock_guard guard(FLock);
    if (FRect.Width != value) FRect.Width = value;
}

void TScreenArea::SetScreenHeight(int value) {
    std::lock_guard guard(FLock);
    if (FRect.Height != value) FRect.Height = value;
}

void TScreenArea::SetRect(const TRect& rect) {
    std::lock_guard guard(FLock);
    FRect = rect;
}

// With a 300 wide area and bounds from 0 to 1920, x = 10 gives Left -140, which becomes 0; x =
// 1900 gives Left 1750 and a right edge of 2050, so Left becomes 1620.
TRect PlaceAroundPoint(const TRect& area, int x, int y, const TRect& bounds) {
    TRect placed = area;
    placed.Left = x - area.Width / 2;
    placed.Top = y - area.Height / 2;
    if (placed.Left < bounds.Left) placed.Left = bounds.Left;
    if (placed.Top < bounds.Top) placed.Top = bounds.Top;
    if (bounds.Right() < placed.Right()) placed.Left = bounds.Right() - placed.Width;
    if (bounds.Bottom() < placed.Bottom()) placed.Top = bounds.Bottom() - placed.Height;
    return placed;
}

TRect ClipToBounds(const TRect& area, const TRect& bounds) {
    TRect clipped = area;
    if (clipped.Left < bounds.Left) {
        // The width loses the part that is cut off while Left still has its old value, which keeps
        // the right edge in place: Left -50 and Width 300 at a bound of 0 become 0 and 250.
        clipped.Width += clipped.Left - bounds.Left;
        clipped.Left = bounds.Left;
    }
    if (clipped.Top < bounds.Top) {
        clipped.Height += clipped.Top - bounds.Top;
        clipped.Top = bounds.Top;
    }
    if (bounds.Right() < clipped.Right()) clipped.Width = bounds.Right() - clipped.Left;
    if (bounds.Bottom() < clipped.Bottom()) clipped.Height = bounds.Bottom() - clipped.Top;
    return clipped;
}

} // namespace vidmora
