/*
 * Reads a monotonic clock in 32 bits, so unsigned differences stay right across a wrap.
 */
#include "platform/core/clock.h"

#include <chrono>

namespace vidmora {

std::uint32_t timeGetTime() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

} // namespace vidmora
