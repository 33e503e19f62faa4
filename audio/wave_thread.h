#pragma once

#include "platform/core/thread_messages.h"

#include <atomic>
#include <memory>

namespace vidmora {

class TWaveAudioIO;

// What a callback thread shares with its component; it lives as long as either needs it.
struct TWaveThreadState {
    // Set once the thread's message queue exists, reset when the thread leaves its loop.
    TWaitHandle ThreadEvent{true, false};
    // Set when the thread is done with the component (its thread handle, in effect).
    TWaitHandle Finished{true, false};
    std::atomic<TThreadId> Id{0};
};

// The callback thread of a wave device: it hands every message posted to it to the device's
// DispatchWaveMessage until WM_QUIT, at a priority above normal. It frees itself.
class TWaveThread {
public:
    // Starts the thread for Device; its state is returned at once, before the queue exists.
    static std::shared_ptr<TWaveThreadState> Start(TWaveAudioIO& device);

private:
    static void Execute(TWaveAudioIO& device, const std::shared_ptr<TWaveThreadState>& state);
};

} // namespace vidmora
