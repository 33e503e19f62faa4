// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace vidmora {

// Milliseconds of the monotonic clock, in 64 bits: no wrap however long the machine runs.
std::int64_t MonotonicMs();

} // namespace vidmora
