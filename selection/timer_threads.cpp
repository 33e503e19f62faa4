#include "selection/timer_threads.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <thread>
#include <unistd.h>

namespace vidmora {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

void TTickThread::Terminate() {
    {
        std::lock_guard lock(FLock);
        FTerminated = true;
    }
    FWake.notify_all();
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

namespace {

// Once the application is going away there is no GUI thread left to tick.
bool ApplicationClosing() {
    return QCoreApplication::instance() == nullptr || QCoreApplication::closingDown();
}

void ApplyPriority(TThreadPriority priority) {
    if (priority == tpNormal) return; // the thread keeps the process's value
    SetThreadPriority(gettid(), priority);
}

void RunThreadedTimer(std::shared_ptr<TTickThread> link, THighTimer* owner, std::uint16_t interval,
                      TThreadPriority priority) {
    ApplyPriority(priority);
    const auto tick = [owner] {
        if (owner->Enabled()) owner->DoTimer();
    };
    while (link->WaitUntil(steady_clock::now() + milliseconds(interval))) {
        if (ApplicationClosing()) return;
        bool synchronize = false;
        const bool live = link->RunUnlessTerminated([&] {
            synchronize = owner->Synchronize();
            if (!synchronize) tick();
        });
        if (!live) return;
        // The worker waits for the GUI thread's tick: ticks never overlap.
        if (synchronize)
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [&] {
                    if (!link->Terminated()) tick();
                },
                Qt::BlockingQueuedConnection);
    }
}

void RunPeriodicTimer(std::shared_ptr<TTickThread> link, std::uint32_t interval,
                      std::function<void()> deliver) {
    // Fixed rate: the next deadline does not wait for the handler.
    auto next = steady_clock::now();
    for (;;) {
        next += milliseconds(interval);
        if (!link->WaitUntil(next) || ApplicationClosing()) return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [link, deliver] {
                if (!link->Terminated()) deliver();
            },
            Qt::QueuedConnection);
    }
}

} // namespace

std::shared_ptr<TTickThread> StartThreadedTimer(THighTimer* owner, std::uint16_t interval,
                                                TThreadPriority priority) {
    auto link = std::make_shared<TTickThread>();
    // Detached: it may be blocked on the GUI thread, which must not wait for it.
    std::thread(RunThreadedTimer, link, owner, interval, priority).detach();
    return link;
}

std::shared_ptr<TTickThread> StartPeriodicTimer(std::uint32_t interval,
                                                std::function<void()> deliver) {
    auto link = std::make_shared<TTickThread>();
    std::thread(RunPeriodicTimer, link, interval, std::move(deliver)).detach();
    return link;
}

} // namespace vidmora
