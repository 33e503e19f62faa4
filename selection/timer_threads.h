#pragma once

#include "selection/high_timer.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace vidmora {

// What a running engine's thread shares with its timer and with the ticks it has queued for
// the GUI thread. Once Terminate has returned, no tick of this thread reaches the timer: a
// tick run on the worker holds the lock while it runs (so Terminate waits for it), and a
// queued tick tests the flag in the GUI thread, where the timer is also re-armed and
// destroyed. The lock is recursive so that a handler on the worker may still stop its timer.
class TTickThread {
public:
    void Terminate();
    bool Terminated();
    // Waits until Deadline or Terminate; true when the deadline came first.
    bool WaitUntil(std::chrono::steady_clock::time_point deadline);
    // Runs Action under the lock unless terminated; false when terminated.
    bool RunUnlessTerminated(const std::function<void()>& action);

private:
    std::recursive_mutex FLock;
    std::condition_variable_any FWake;
    bool FTerminated = false;
};

// The thread engine's worker (started at once): sleeps Interval, then ticks Owner.
std::shared_ptr<TTickThread> StartThreadedTimer(THighTimer* owner, std::uint16_t interval,
                                                TThreadPriority priority);
// The periodic engine: every Interval, posts Deliver to the GUI thread's event loop.
std::shared_ptr<TTickThread> StartPeriodicTimer(std::uint32_t interval,
                                                std::function<void()> deliver);

} // namespace vidmora
