#include "audio/wave_thread.h"

#include "audio/wave_audio_io.h"
#include "platform/core/thread_priority.h"

#include <thread>
#include <unistd.h>

namespace vidmora {

std::shared_ptr<TWaveThreadState> TWaveThread::Start(TWaveAudioIO& device) {
    auto state = std::make_shared<TWaveThreadState>();
    std::thread([&device, state] { Execute(device, state); }).detach();
    return state;
}

void TWaveThread::Execute(TWaveAudioIO& device, const std::shared_ptr<TWaveThreadState>& state) {
    SetThreadPriority(gettid(), tpHigher);
    EnsureMessageQueue();
    state->Id = CurrentThreadId();
    state->ThreadEvent.Set();
    for (TThreadMessage message; GetThreadMessage(message);)
        device.DispatchWaveMessage(message.Message, message.LParam);
    // The component may be gone from here on.
    state->ThreadEvent.Reset();
    state->Finished.Set();
}

} // namespace vidmora
