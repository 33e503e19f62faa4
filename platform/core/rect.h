// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

namespace vidmora {

// A rectangle in pixels: its top-left corner and its size.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;

    int Right() const { return Left + Width; }
    int Bottom() const { return Top + Height; }
    bool IsEmpty() const { return Width <= 0 || Height <= 0; }
    bool operator==(const TRect&) const = default;
};

// The part both rectangles cover; empty (zero size) when they do not meet.
TRect Intersect(const TRect& a, const TRect& b);

// The smallest rectangle that holds every one of Rects; empty (all zero) for none.
TRect BoundingRect(const std::vector<TRect>& rects);

} // namespace vidmora
