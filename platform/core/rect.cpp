// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/rect.h"

#include <algorithm>

namespace vidmora {

// Both functions compare edges instead of sizes and turn the result back into a corner and a size
// at the end. Right and bottom lie just outside a rectangle, so two that merely touch, 0 to 10 and
// 10 to 20, do not meet.
TRect Intersect(const TRect& a, const TRect& b) {
    const int left = std::max(a.Left, b.Left);
    const int top = std::max(a.Top, b.Top);
    const int right = std::min(a.Right(), b.Right());
    const int bottom = std::min(a.Bottom(), b.Bottom());
    if (right <= left || bottom <= top) return TRect{left, top, 0, 0};
    return TRect{left, top, right - left, bottom - top};
}

TRect BoundingRect(const std::vector<TRect>& rects) {
    if (rects.empty()) return TRect{};
    int left = rects[0].Left, top = rects[0].Top;
    int right = rects[0].Right(), bottom = rects[0].Bottom();
    // Empty rectangles count too: a zero-sized one at 100, 100 stretches the result to that point.
    for (const TRect& rect : rects) {
        left = std::min(left, rect.Left);
        top = std::min(top, rect.Top);
        right = std::max(right, rect.Right());
        bottom = std::max(bottom, rect.Bottom());
    }
    return TRect{left, top, right - left, bottom - top};
}

} // namespace vidmora
