// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/thread_messages.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

namespace vidmora {

namespace {

// One lock and one condition for every queue and handle: a waiter wakes on any change and
// looks again at what it waits for. The devices post a few hundred messages a second at most.
std::mutex hubLock;
std::condition_variable hubChanged;

using TQueue = std::deque<TThreadMessage>;
// Callers hold hubLock, for the map as well as for the queues in it.
std::map<TThreadId, std::shared_ptr<TQueue>>& Queues() {
    static std::map<TThreadId, std::shared_ptr<TQueue>> queues;
    return queues;
}

std::atomic<TThreadId> nextThreadId{1};

// One per thread, made on the thread's first use of it. Its destructor runs as the thread ends and
// removes the queue, after which posts to that id are refused.
struct TThreadState {
    TThreadId Id = nextThreadId++;
    std::function<void(const TThreadMessage&)> Dispatcher;
    ~TThreadState() {
        std::lock_guard guard(hubLock);
        Queues().erase(Id);
    }
};

TThreadState& ThisThread() {
    thread_local TThreadState state;
    return state;
}

// The calling thread's queue (made on first use); callers hold hubLock.
TQueue& OwnQueue() {
    auto& slot = Queues()[ThisThread().Id];
    if (!slot) slot = std::make_shared<TQueue>();
    return *slot;
}

// Both ranges include their ends. WM_QUIT (0x12) and messages from WM_USER (0x400) up lie outside
// them, so WaitPumpingMessages dispatches those.
bool IsInputMessage(std::uint32_t message) {
    return (message >= 0x100 && message <= 0x108) || (message >= 0x200 && message <= 0x20A);
}

} // namespace

TThreadId CurrentThreadId() {
    return ThisThread().Id;
}

void EnsureMessageQueue() {
    ThisThread();
    std::lock_guard guard(hubLock);
    OwnQueue();
}

bool PostThreadMessage(TThreadId thread, const TThreadMessage& message) {
    {
        std::lock_guard guard(hubLock);
        const auto queue = Queues().find(thread);
        if (queue == Queues().end()) return false;
        queue->second->push_back(message);
    }
    // Wakes all waiters, since they share one condition: waking a single one could pick a thread
    // this message is not for and leave the addressee asleep.
    hubChanged.notify_all();
    return true;
}

bool PeekThreadMessage(TThreadMessage& message, bool remove) {
    ThisThread();
    std::lock_guard guard(hubLock);
    TQueue& queue = OwnQueue();
    if (queue.empty()) return false;
    message = queue.front();
    if (remove) queue.pop_front();
    return true;
}

bool GetThreadMessage(TThreadMessage& message) {
    ThisThread();
    std::unique_lock guard(hubLock);
    // The reference stays valid while the wait gives up hubLock: a queue is erased by its own
    // thread's end, and other threads' entries do not move it.
    TQueue& queue = OwnQueue();
    hubChanged.wait(guard, [&] { return !queue.empty(); });
    message = queue.front();
    queue.pop_front();
    return message.Message != WM_QUIT;
}

void SetThreadMessageDispatcher(std::function<void(const TThreadMessage&)> dispatcher) {
    ThisThread().Dispatcher = std::move(dispatcher);
}

TWaitHandle::TWaitHandle(bool manualReset, bool signalled)
    : FManualReset(manualReset), FSignalled(signalled) {}

TWaitHandle::~TWaitHandle() = default;

void TWaitHandle::Set() {
    {
        std::lock_guard guard(hubLock);
        FSignalled = true;
    }
    hubChanged.notify_all();
}

// Notifies nobody, because no wait is for a handle to become unsignalled.
void TWaitHandle::Reset() {
    std::lock_guard guard(hubLock);
    FSignalled = false;
}

bool TWaitHandle::IsSet() const {
    std::lock_guard guard(hubLock);
    return FSignalled;
}

std::uint32_t MsgWaitForHandle(TWaitHandle& handle, std::uint32_t timeout) {
    ThisThread();
    std::unique_lock guard(hubLock);
    TQueue& queue = OwnQueue();
    // With a timeout of 0 this is checked once without sleeping. A queued message is not taken
    // here, so the next call returns at once again until it is removed.
    const auto ready = [&] { return handle.FSignalled || !queue.empty(); };
    if (timeout == INFINITE)
        hubChanged.wait(guard, ready);
    else if (!hubChanged.wait_for(guard, std::chrono::milliseconds(timeout), ready))
        return WAIT_TIMEOUT;
    // The handle goes before messages when both are ready. An automatic event is reset under the
    // same lock that saw it set, so one Set releases one waiter.
    if (handle.FSignalled) {
        if (!handle.FManualReset) handle.FSignalled = false;
        return WAIT_OBJECT_0;
    }
    return WAIT_OBJECT_0 + 1;
}

std::uint32_t WaitPumpingMessages(TWaitHandle& handle, std::uint32_t timeout) {
    std::uint32_t result;
    do {
        const auto roundStart = std::chrono::steady_clock::now();
        result = MsgWaitForHandle(handle, timeout);
        if (result == WAIT_OBJECT_0 + 1) {
            // Empties the queue before waiting again. Each message is taken out before it is
            // dispatched, and hubLock is free by then, so the dispatcher may itself post or wait.
            for (TThreadMessage message; PeekThreadMessage(message);) {
                if (IsInputMessage(message.Message)) continue;
                if (ThisThread().Dispatcher) ThisThread().Dispatcher(message);
                // Messages queued behind the WM_QUIT stay there for a later call.
                if (message.Message == WM_QUIT) return 1;
            }
        }
        // Takes off the round's time, dispatching included: 100 ms less a round of 30 leaves 70,
        // and an overrun leaves 0, which just polls. INFINITE is a marker and must not be counted
        // down.
        if (timeout != INFINITE) {
            const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - roundStart)
                                   .count();
            timeout = spent >= timeout ? 0 : timeout - static_cast<std::uint32_t>(spent);
        }
    } while (result == WAIT_OBJECT_0 + 1);
    return result;
}

} // namespace vidmora
