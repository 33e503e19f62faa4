// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/core/thread_messages.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QObject;

namespace vidmora {

// A hidden message window of the thread that allocates it: messages posted to it from any
// thread reach its procedure on that thread, in the order posted, when the thread serves its
// Qt events or calls DispatchPosted.
class TCallbackWindow : public std::enable_shared_from_this<TCallbackWindow> {
public:
    using TProcedure = std::function<void(const TThreadMessage&)>;

    static std::shared_ptr<TCallbackWindow> Allocate(TProcedure procedure);
    ~TCallbackWindow();
    TCallbackWindow(const TCallbackWindow&) = delete;
    TCallbackWindow& operator=(const TCallbackWindow&) = delete;

    // Any thread.
    void Post(const TThreadMessage& message);
    // Handles the messages posted so far, after waiting up to Timeout ms for one when there is
    // none; true when a WM_QUIT was among them.
    bool DispatchPosted(std::uint32_t timeout);
    // Messages not yet handled are dropped, and so are those posted from now on.
    void Deallocate();
    bool Allocated() const;

private:
    explicit TCallbackWindow(TProcedure procedure);

    TProcedure FProcedure;
    QObject* FThreadContext;
    mutable std::mutex FLock;
    std::condition_variable FPosted;
    std::deque<TThreadMessage> FQueue;
    bool FAllocated = true;
};

} // namespace vidmora
