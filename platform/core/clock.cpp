// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/clock.h"

#include <chrono>

namespace vidmora {

// Truncates the steady clock's time since its unspecified epoch to whole milliseconds, so the
// difference between two readings has meaning, not one reading alone.
std::int64_t MonotonicMs() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

} // namespace vidmora
