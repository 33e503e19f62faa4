// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "selection/high_timer.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace vidmora {

// A running engine's worker thread and what it shares with its timer and with the ticks it
// has queued for the GUI thread. The timer starts and stops it on the GUI thread; the worker
// calls the rest. Once Stop has returned the worker has ended and no tick of it reaches the
// timer: a queued tick tests the flag in the GUI thread, where the timer is also re-armed and
// destroyed. No member waits for the GUI thread to serve its events.
class TTickThread : public std::enable_shared_from_this<TTickThread> {
public:
    // GUI thread: runs Work on the worker, which this link owns until Stop.
    void Start(std::function<void()> work);
    // GUI thread: terminates the link and joins the worker. Never on the worker: a thread
    // cannot wait for its own end.
    void Stop();
    bool Terminated();
    // Waits until Deadline or Stop; true when the deadline came first.
    bool WaitUntil(std::chrono::steady_clock::time_point deadline);
    // Runs Action under the lock unless terminated (Stop waits for it); false when terminated.
    bool RunUnlessTerminated(const std::function<void()>& action);
    // Queues Action for the GUI thread, where it runs unless terminated by then, and waits
    // until it has run or the link is terminated; false when terminated.
    bool RunInGuiThread(std::function<void()> action);

private:
    void QueuedActionDone();

    std::mutex FLock;
    std::condition_variable FWake;
    bool FTerminated = false;
    bool FActionQueued = false;
    std::thread FWorker;
};

// The thread engine's worker (started at once): sleeps Interval, then ticks Owner.
std::shared_ptr<TTickThread> StartThreadedTimer(THighTimer* owner, std::uint16_t interval,
                                                TThreadPriority priority);
// The periodic engine: every Interval, posts Deliver to the GUI thread's event loop.
std::shared_ptr<TTickThread> StartPeriodicTimer(std::uint32_t interval,
                                                std::function<void()> deliver);

} // namespace vidmora
