// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/wave_thread.h"

#include "audio/wave_audio_io.h"
#include "platform/core/thread_priority.h"

#include <unistd.h>

namespace vidmora {

// Runs a device's message loop on a new thread that shares ownership of the state but only borrows
// the device, which must outlive the loop.
std::thread TWaveThread::Start(TWaveAudioIO& device, std::shared_ptr<TWaveThreadState> state) {
    return std::thread([&device, state = std::move(state)] { Execute(device, *state); });
}

void TWaveThread::Execute(TWaveAudioIO& device, TWaveThreadState& state) {
    SetThreadPriority(gettid(), tpHigher);
    EnsureMessageQueue();
    // Stored before ThreadEvent is set, so whoever waits for that event finds both the queue and
    // the Id ready.
    state.Id = CurrentThreadId();
    state.ThreadEvent.Set();
    for (TThreadMessage message; GetThreadMessage(message);)
        device.DispatchWaveMessage(message.Message, message.LParam);
    state.Finished.Set();
}

} // namespace vidmora
