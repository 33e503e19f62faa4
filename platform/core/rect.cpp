#include "platform/core/rect.h"

#include <algorithm>

namespace vidmora {

TRect Intersect(const TRect& a, const TRect& b) {
    const int left = std::max(a.Left, b.Left);
    const int top = std::max(a.Top, b.Top);
    const int right = std::min(a.Right(), b.Right());
    const int bottom = std::min(a.Bottom(), b.Bottom());
    if (right <= left || bottom <= top) return TRect{left, top, 0, 0};
    return TRect{left, top, right - left, bottom - top};
}

} // namespace vidmora
