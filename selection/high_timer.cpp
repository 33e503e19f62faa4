// SPDX-License-Identifier: GPL-3.0-or-later
#include "selection/high_timer.h"

#include "selection/timer_threads.h"

#include <QtGlobal>

#include <exception>

namespace vidmora {

THighTimer::THighTimer(std::uint16_t interval) : FInterval(interval) {}

// The engine stops first: its worker has ended before anything goes.
THighTimer::~THighTimer() {
    StopEngine();
}

void THighTimer::SetEnabled(bool value) {
    if (value == FEnabled) return;
    FEnabled = value;
    UpdateTimer();
}

void THighTimer::SetInterval(std::uint32_t value) {
    if (value == FInterval) return;
    FInterval = qBound(PeriodMin, value, PeriodMax);
    UpdateTimer();
}

void THighTimer::SetOnTimer(TNotifyEvent handler) {
    StopEngine(); // a worker must not read the handler while it is replaced
    FOnTimer = std::move(handler);
    UpdateTimer();
}

void THighTimer::SetUseThread(bool value) {
    if (value == FUseThread) return;
    FUseThread = value;
    UpdateTimer();
}

void THighTimer::SetThreadPriority(TThreadPriority value) {
    if (value == FThreadPriority) return;
    FThreadPriority = value;
    if (FUseThread) UpdateTimer();
}

void THighTimer::DoTimer() {
    if (FOnTimer) FOnTimer(this);
}

void THighTimer::StopEngine() {
    if (!FTimerThread) return;
    FTimerThread->Stop();
    FTimerThread.reset();
}

void THighTimer::UpdateTimer() {
    StopEngine();
    if (!FEnabled || !FOnTimer) return;
    if (FUseThread) {
        // The worker's interval is 16 bits wide.
        FTimerThread =
            StartThreadedTimer(this, static_cast<std::uint16_t>(FInterval), FThreadPriority);
    } else if (FInterval != 0) {
        FTimerThread = StartPeriodicTimer(FInterval, [this] { DeliverPostedTick(); });
        FBusy = false;
    }
}

void THighTimer::DeliverPostedTick() {
    if (FBusy) return;
    FBusy = true;
    try {
        DoTimer();
    } catch (const std::exception& error) {
        // Busy stays set: the failing handler gets no further ticks until the next re-arm.
        qWarning("Timer tick failed: %s", error.what());
        return;
    }
    FBusy = false;
}

} // namespace vidmora
