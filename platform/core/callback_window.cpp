// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/callback_window.h"

#include <QCoreApplication>
#include <QObject>
#include <chrono>

namespace vidmora {

namespace {

// Queued calls for a thread's windows run in that thread's Qt event loop through this object.
QObject* ThreadContext() {
    // Each thread gets its own object on first use. It belongs to the thread that created it,
    // which is what directs queued calls there.
    thread_local QObject context;
    return &context;
}

} // namespace

// The context is taken here, so the thread that calls Allocate becomes the one whose event loop
// runs the procedure.
TCallbackWindow::TCallbackWindow(TProcedure procedure)
    : FProcedure(std::move(procedure)), FThreadContext(ThreadContext()) {}

TCallbackWindow::~TCallbackWindow() = default;

std::shared_ptr<TCallbackWindow> TCallbackWindow::Allocate(TProcedure procedure) {
    // The constructor is private, which rules out std::make_shared; shared ownership is needed for
    // weak_from_this and shared_from_this.
    return std::shared_ptr<TCallbackWindow>(new TCallbackWindow(std::move(procedure)));
}

void TCallbackWindow::Post(const TThreadMessage& message) {
    {
        std::lock_guard guard(FLock);
        if (!FAllocated) return;
        FQueue.push_back(message);
    }
    FPosted.notify_all();
    // Without an application object the message just waits in the queue for a DispatchPosted call.
    if (QCoreApplication::instance())
        QMetaObject::invokeMethod(
            FThreadContext,
            [window = weak_from_this()] {
                // The weak pointer lets a window go away while calls are still queued. A call that
                // finds the queue already emptied does nothing.
                if (const auto alive = window.lock()) alive->DispatchPosted(0);
            },
            Qt::QueuedConnection);
}

bool TCallbackWindow::DispatchPosted(std::uint32_t timeout) {
    // The procedure may deallocate the window and drop the last reference to it.
    const auto keep = shared_from_this();
    std::unique_lock guard(FLock);
    if (timeout != 0)
        FPosted.wait_for(guard, std::chrono::milliseconds(timeout),
                         [this] { return !FQueue.empty(); });
    // FAllocated is checked again each round because the procedure may have called Deallocate.
    while (FAllocated && !FQueue.empty()) {
        const TThreadMessage message = FQueue.front();
        FQueue.pop_front();
        // The message is copied and removed first, then the lock is released, so the procedure can
        // call Post or Deallocate without deadlock.
        guard.unlock();
        FProcedure(message);
        // Messages behind a WM_QUIT stay queued for the next call.
        if (message.Message == WM_QUIT) return true;
        guard.lock();
    }
    return false;
}

void TCallbackWindow::Deallocate() {
    std::lock_guard guard(FLock);
    FAllocated = false;
    FQueue.clear();
}

bool TCallbackWindow::Allocated() const {
    std::lock_guard guard(FLock);
    return FAllocated;
}

} // namespace vidmora
