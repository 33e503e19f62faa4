// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>

namespace vidmora {

// Messages posted to a thread, and objects a thread can wait on while it serves them: what
// the audio devices use to talk to their callback threads.

inline constexpr std::uint32_t WM_QUIT = 0x0012;
inline constexpr std::uint32_t WM_USER = 0x0400;

struct TThreadMessage {
    std::uint32_t Message = 0;
    std::uintptr_t WParam = 0;
    std::intptr_t LParam = 0;
};

using TThreadId = std::uint32_t;

// The calling thread's number (never 0), the same for the life of the thread.
TThreadId CurrentThreadId();
// Gives the calling thread a message queue; messages posted before it exists are refused.
void EnsureMessageQueue();
// Queues Message for Thread; false when that thread has no queue (it never made one, or ended).
bool PostThreadMessage(TThreadId thread, const TThreadMessage& message);
// Takes (Remove) or looks at the oldest message of the calling thread's queue; false when empty.
bool PeekThreadMessage(TThreadMessage& message, bool remove = true);
// Waits for the next message of the calling thread; false for WM_QUIT.
bool GetThreadMessage(TThreadMessage& message);
// What "dispatching" a message does on the calling thread (nothing by default).
void SetThreadMessageDispatcher(std::function<void(const TThreadMessage&)> dispatcher);

// An event: signalled or not. A manual-reset event stays signalled until Reset; an
// automatic one is reset by the wait that sees it signalled.
class TWaitHandle {
public:
    explicit TWaitHandle(bool manualReset = true, bool signalled = false);
    ~TWaitHandle();
    TWaitHandle(const TWaitHandle&) = delete;
    TWaitHandle& operator=(const TWaitHandle&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;

private:
    friend std::uint32_t MsgWaitForHandle(TWaitHandle&, std::uint32_t);
    bool FManualReset;
    bool FSignalled;
};

inline constexpr std::uint32_t INFINITE = 0xFFFFFFFF;
inline constexpr std::uint32_t WAIT_OBJECT_0 = 0;
inline constexpr std::uint32_t WAIT_TIMEOUT = 258;

// Waits until Handle is signalled (0), a message is queued for the calling thread (1), or
// Timeout ms have passed (WAIT_TIMEOUT).
std::uint32_t MsgWaitForHandle(TWaitHandle& handle, std::uint32_t timeout);

// Waits for Handle while serving the calling thread's posted messages: keyboard and mouse
// messages are dropped, the others dispatched; returns 0 when signalled, WAIT_TIMEOUT, or 1
// right after a WM_QUIT was dispatched.
std::uint32_t WaitPumpingMessages(TWaitHandle& handle, std::uint32_t timeout);

} // namespace vidmora
