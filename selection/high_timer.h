// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/core/thread_priority.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace vidmora {

class TTickThread;

// A periodic tick with millisecond resolution from one of two engines.
//
// The thread engine (UseThread on) sleeps Interval on a worker thread and then delivers the
// tick: in the GUI thread with Synchronize on (the worker waits for it to return), otherwise
// on the worker itself; the period is the interval plus the handler's run time. The periodic
// engine fires every Interval whatever the handler takes, and posts each tick to the GUI
// thread's event loop; a tick that arrives while one is being delivered is dropped.
//
// Each write of a property that changes something stops the running engine and starts the
// selected one from scratch. No tick is delivered after the engine that produced it was
// stopped, nor after the timer is gone.
//
// Threads: the timer is made, its properties written and it is destroyed on the GUI thread
// only, also from inside a tick delivered there. Stopping an engine joins its worker and never
// waits for the GUI thread to serve its events. A handler that runs on the worker (Synchronize
// off) may read the properties but must neither write them nor destroy the timer: the worker
// would have to wait for its own end.
class THighTimer {
public:
    using TNotifyEvent = std::function<void(THighTimer*)>;

    // The bounds of Interval: what a millisecond timer device offers.
    static constexpr std::uint32_t PeriodMin = 1;
    static constexpr std::uint32_t PeriodMax = 1000000;

    // The first interval is stored as given, without clamping; nothing runs yet.
    explicit THighTimer(std::uint16_t interval = 1000);
    virtual ~THighTimer();
    THighTimer(const THighTimer&) = delete;
    THighTimer& operator=(const THighTimer&) = delete;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);
    std::uint32_t Interval() const { return FInterval; }
    // Clamped to [PeriodMin, PeriodMax].
    void SetInterval(std::uint32_t value);
    const TNotifyEvent& OnTimer() const { return FOnTimer; }
    // Re-arms even when the handler is the same.
    void SetOnTimer(TNotifyEvent handler);
    bool Synchronize() const { return FSynchronize; }
    // Read at every tick; no re-arm.
    void SetSynchronize(bool value) { FSynchronize = value; }
    bool UseThread() const { return FUseThread; }
    void SetUseThread(bool value);
    TThreadPriority ThreadPriority() const { return FThreadPriority; }
    // Applies to the next worker thread; re-arms only when the thread engine is selected.
    void SetThreadPriority(TThreadPriority value);

    // Every tick of both engines comes through here.
    virtual void DoTimer();

private:
    void UpdateTimer();
    void StopEngine();
    // The periodic engine's delivery in the GUI thread, with the drop of overlapping ticks.
    void DeliverPostedTick();

    std::atomic<bool> FSynchronize = true;
    bool FUseThread = true;
    std::atomic<bool> FEnabled = false;
    bool FBusy = false;
    std::uint32_t FInterval;
    TNotifyEvent FOnTimer;
    TThreadPriority FThreadPriority = tpNormal;
    std::shared_ptr<TTickThread> FTimerThread;
};

} // namespace vidmora
