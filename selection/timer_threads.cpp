// SPDX-License-Identifier: GPL-3.0-or-later
#include "selection/timer_threads.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <unistd.h>

namespace vidmora {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

void TTickThread::Start(std::function<void()> work) {
    FWorker = std::thread(std::move(work));
}

void TTickThread::Stop() {
    {
        std::lock_guard lock(FLock);
        FTerminated = true;
    }
    FWake.notify_all();
    FWorker.join();
}

bool TTickThread::Terminated() {
    std::lock_guard lock(FLock);
    return FTerminated;
}

bool TTickThread::WaitUntil(steady_clock::time_point deadline) {
    std::unique_lock lock(FLock);
    return !FWake.wait_until(lock, deadline, [this] { return FTerminated; });
}

bool TTickThread::RunUnlessTerminated(const std::function<void()>& action) {
    std::lock_guard lock(FLock);
    if (FTerminated) return false;
    action();
    return true;
}

bool TTickThread::RunInGuiThread(std::function<void()> action) {
    {
        std::lock_guard lock(FLock);
        if (FTerminated) return false;
        FActionQueued = true;
    }
    // The queued call holds the link, nothing of the worker: it may run after the worker ended.
    // It is posted without the lock held, so that the GUI thread never waits for this one.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [link = shared_from_this(), action = std::move(action)] {
            if (!link->Terminated()) action();
            link->QueuedActionDone();
        },
        Qt::QueuedConnection);
    // Stop ends this wait too, so the GUI thread may stop the worker whatever it is doing.
    std::unique_lock lock(FLock);
    FWake.wait(lock, [this] { return !FActionQueued || FTerminated; });
    return !FTerminated;
}

void TTickThread::QueuedActionDone() {
    {
        std::lock_guard lock(FLock);
        FActionQueued = false;
    }
    FWake.notify_all();
}

namespace {

// Once the application is going away there is no GUI thread left to tick.
bool ApplicationClosing() {
    return QCoreApplication::instance() == nullptr || QCoreApplication::closingDown();
}

void ApplyPriority(TThreadPriority priority) {
    if (priority == tpNormal) return; // the thread keeps the process's value
    SetThreadPriority(gettid(), priority);
}

void RunThreadedTimer(TTickThread& link, THighTimer* owner, std::uint16_t interval,
                      TThreadPriority priority) {
    ApplyPriority(priority);
    const auto tick = [owner] {
        if (owner->Enabled()) owner->DoTimer();
    };
    while (link.WaitUntil(steady_clock::now() + milliseconds(interval))) {
        if (ApplicationClosing()) return;
        bool synchronize = false;
        const bool live = link.RunUnlessTerminated([&] {
            synchronize = owner->Synchronize();
            if (!synchronize) tick();
        });
        if (!live) return;
        // The worker waits for the GUI thread's tick: ticks never overlap.
        if (synchronize && !link.RunInGuiThread(tick)) return;
    }
}

void RunPeriodicTimer(TTickThread& link, std::uint32_t interval,
                      const std::function<void()>& deliver) {
    // Fixed rate: the next deadline does not wait for the handler.
    auto next = steady_clock::now();
    for (;;) {
        next += milliseconds(interval);
        if (!link.WaitUntil(next) || ApplicationClosing()) return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [link = link.shared_from_this(), deliver] {
                if (!link->Terminated()) deliver();
            },
            Qt::QueuedConnection);
    }
}

} // namespace

// The worker refers to its link without owning it: the timer stops the link before letting go.
std::shared_ptr<TTickThread> StartThreadedTimer(THighTimer* owner, std::uint16_t interval,
                                                TThreadPriority priority) {
    auto link = std::make_shared<TTickThread>();
    link->Start([&link = *link, owner, interval, priority] {
        RunThreadedTimer(link, owner, interval, priority);
    });
    return link;
}

std::shared_ptr<TTickThread> StartPeriodicTimer(std::uint32_t interval,
                                                std::function<void()> deliver) {
    auto link = std::make_shared<TTickThread>();
    link->Start([&link = *link, interval, deliver = std::move(deliver)] {
        RunPeriodicTimer(link, interval, deliver);
    });
    return link;
}

} // namespace vidmora
