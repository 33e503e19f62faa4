// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/core/rect.h"

#include <optional>

namespace vidmora {

// A window on the screen and the rectangle it covers, border included, in screen pixels.
struct TScreenWindow {
    unsigned long Handle = 0;
    TRect Bounds;
};

// The deepest visible window at the screen point (X, Y); the root window when no other
// covers the point; nothing without an X server. Usable from any thread.
std::optional<TScreenWindow> WindowFromPoint(int x, int y);

} // namespace vidmora
