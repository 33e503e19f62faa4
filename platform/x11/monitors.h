// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/core/rect.h"

#include <vector>

namespace vidmora {

// The monitors as XRandR reports them, the primary one first; the whole screen as one
// monitor when XRandR reports none. Empty without an X server. Usable from any thread.
std::vector<TRect> Monitors();

// The virtual desktop: the smallest rectangle that holds every monitor.
TRect DesktopRect();

} // namespace vidmora
