// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/core/thread_messages.h"

#include <atomic>
#include <memory>
#include <thread>

namespace vidmora {

class TWaveAudioIO;

// What a callback thread shares with its component and with those who wait for its close.
struct TWaveThreadState {
    // Set once the thread's message queue exists.
    TWaitHandle ThreadEvent{true, false};
    // Set when the thread is done with the component.
    TWaitHandle Finished{true, false};
    std::atomic<TThreadId> Id{0};
};

// The callback thread of a wave device: it hands every message posted to it to the device's
// DispatchWaveMessage until WM_QUIT, at a priority above normal. The device owns the thread:
// it posts the WM_QUIT once and joins the thread before it starts the next one or goes. So a
// device is neither opened nor destroyed on its own callback thread, which cannot wait for
// its own end.
class TWaveThread {
public:
    // Starts the thread for Device with State; returns at once, before the queue exists.
    static std::thread Start(TWaveAudioIO& device, std::shared_ptr<TWaveThreadState> state);

private:
    static void Execute(TWaveAudioIO& device, TWaveThreadState& state);
};

} // namespace vidmora
