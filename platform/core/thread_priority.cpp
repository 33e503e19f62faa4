// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/thread_priority.h"

#include <sys/resource.h>

namespace vidmora {

// Indexes a table by the enum's order (tpNormal gives 0), so the two must change together.
void SetThreadPriority(int thread, TThreadPriority priority) {
    static constexpr int niceValues[] = {19, 10, 5, 0, -5, -10, -20};
    setpriority(PRIO_PROCESS, static_cast<id_t>(thread), niceValues[priority]);
}

} // namespace vidmora
