// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace vidmora {

enum TThreadPriority : std::uint8_t {
    tpIdle,
    tpLowest,
    tpLower,
    tpNormal,
    tpHigher,
    tpHighest,
    tpTimeCritical
};

// Gives the thread with the system id Thread (gettid) the nice value of Priority. Raising a
// thread above normal needs privileges; without them it keeps its value.
void SetThreadPriority(int thread, TThreadPriority priority);

} // namespace vidmora
