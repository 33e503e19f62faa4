// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/wave_audio_io.h"

#include "audio/pcm_buffer.h"
#include "audio/wave_audio_errors.h"
#include "audio/wave_duration.h"
#include "audio/wave_thread.h"
#include "platform/core/callback_window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace vidmora {

namespace {

// Multiplies to 64 bits, then divides rounding to nearest.
std::uint32_t MulDiv(std::uint32_t number, std::uint32_t numerator, std::uint32_t denominator) {
    // Adding half the denominator first turns the truncating division into rounding to nearest: 5
    // samples at 8000 Hz give (5000 + 4000) / 8000 = 1 ms. The denominator must not be 0, so
    // callers test it beforehand.
    return static_cast<std::uint32_t>((std::uint64_t{number} * numerator + denominator / 2) /
                                      denominator);
}

// A wait for a handle that nothing else signals while the caller's messages are served.
constexpr std::uint32_t WindowWaitMs = 10;

} // namespace

TWaveAudioIO::TWaveAudioIO() = default;

TWaveAudioIO::~TWaveAudioIO() {
    // The device class has closed the device; what is left are headers never queued.
    for (auto header = FHeaders.rbegin(); header != FHeaders.rend(); ++header) {
        // Own blocks come from realloc in SetupHeader and so go back through free; a block that
        // the caller supplied carries no owner mark and is left alone.
        if (OwnsData(**header)) std::free((*header)->lpData);
        delete *header;
    }
}

// Runs while the derived object is still whole, since closing needs its virtual handlers. The flag
// goes up first, so the level, buffer and deactivate events stay silent from here on, while
// OnError can still fire.
void TWaveAudioIO::CloseBeforeDestroy() {
    FDestroying = true;
    try {
        SetActive(false);
        WaitWhileClosing();
    } catch (const std::exception& error) {
        // Without an OnError handler a failed close throws; called from a destructor, that
        // exception would end the program, so it is only shown.
        ShowHandlerException(error);
    }
    {
        // A device that would not close loses its callback all the same.
        std::lock_guard guard(FLock);
        // After a normal close AfterClose has already done this, and the repeated call finds the
        // handle 0 and returns. The lock must be released before the join below, because the
        // callback thread takes it for each message it dispatches.
        DestroyCallback();
    }
    // The callback thread is done with the component only once it has ended.
    if (FCallbackThread.joinable()) FCallbackThread.join();
}

void TWaveAudioIO::ShowHandlerException(const std::exception& error) {
    if (OnHandlerException)
        OnHandlerException(this, error.what());
    else
        std::cerr << "vidmora: audio device: " << error.what() << std::endl;
}

void TWaveAudioIO::SetAsync(bool value) {
    // The choice between thread and window is read when the callback is created, so a change made
    // while active would not fit the callback in use.
    if (Active() || value == FAsync) return;
    FAsync = value;
}

void TWaveAudioIO::SetBufferLength(std::uint16_t value) {
    FBufferLength = std::max<std::uint16_t>(value, 10);
}

void TWaveAudioIO::SetActive(bool value) {
    // Active() in this class follows the callback handle, so it is already true during an open and
    // still true during a close: asking to open while a close is pending does nothing.
    if (value == Active()) return;
    if (value)
        OpenDevice();
    else
        CloseDevice();
}

void TWaveAudioIO::SetPaused(bool value) {
    if (value == Paused()) return;
    if (value)
        PauseDevice();
    else
        ResumeDevice();
}

int TWaveAudioIO::HeaderCount() const {
    return static_cast<int>(FHeaders.size());
}

std::uint32_t TWaveAudioIO::BufferSize() const {
    // With 1000 ms of mono 16-bit sound at 8000 Hz (16000 bytes per second) this is 16000. Before
    // the first SetDeviceFormat the format is all zero, and so is the result.
    return DurationToBufferSize(FDeviceFormat, FBufferLength);
}

bool TWaveAudioIO::PCMFormatSupported(TPCMFormat format) {
    WAVEFORMATEX record{};
    MakeStandardPCMFormat(record, format);
    return FormatSupported(&record);
}

// The unit is taken from the answer itself. A unit that is not handled, or a format without the
// needed rate, gives 0.
std::uint32_t TWaveAudioIO::MMTimeToMs(const MMTIME& time) const {
    switch (time.wType) {
    case TIME_MS:
        return time.u.ms;
    case TIME_SAMPLES:
        // 12000 samples at 8000 Hz give 1500 ms; the test keeps a format not yet set from dividing
        // by 0.
        return FDeviceFormat.nSamplesPerSec == 0
                   ? 0
                   : MulDiv(1000, time.u.sample, FDeviceFormat.nSamplesPerSec);
    case TIME_BYTES:
        return FDeviceFormat.nAvgBytesPerSec == 0
                   ? 0
                   : MulDiv(1000, time.u.cb, FDeviceFormat.nAvgBytesPerSec);
    case TIME_SMPTE:
        // The frame count within the second is dropped: 1 h 2 min 3 s gives 3723000 ms.
        return (time.u.smpte.hour * 3600u + time.u.smpte.min * 60u + time.u.smpte.sec) * 1000u;
    default:
        return 0;
    }
}

void TWaveAudioIO::SetDeviceFormat(const WAVEFORMATEX& format) {
    FDeviceFormat = format;
    // Only the fixed record was copied, so a size left here would promise extra bytes that do not
    // follow it.
    FDeviceFormat.cbSize = 0;
}

void TWaveAudioIO::ReleaseBuffers() {
    while (!FHeaders.empty()) {
        // A local copy is needed: SetupHeader takes its argument by reference and erases it from
        // FHeaders, so a reference into the vector would be left dangling. That erasure is also
        // what ends the loop.
        WAVEHDR* header = FHeaders.back();
        SetupHeader(header, 0);
    }
}

void TWaveAudioIO::AfterOpen() {
    // Cleared first, as WaitWhileOpening watches it in window mode. The buffers are queued before
    // OnActivate, so its handler finds the device already supplied.
    FOpening = false;
    QueueBuffers();
    NotifyActivate();
}

void TWaveAudioIO::AfterClose() {
    // The order matters: the level is reported once more without data, then the callback goes,
    // which makes Active() false, then the headers are freed. OnDeactivate comes last and sees the
    // finished state.
    NotifyLevel(nullptr, 0);
    FClosing = false;
    DestroyCallback();
    ReleaseBuffers();
    NotifyDeactivate();
}

void TWaveAudioIO::NotifyActivate() {
    if (OnActivate) OnActivate(this);
}

void TWaveAudioIO::NotifyDeactivate() {
    if (OnDeactivate && !FDestroying) OnDeactivate(this);
}

void TWaveAudioIO::NotifyPause() {
    if (OnPause) OnPause(this);
}

void TWaveAudioIO::NotifyResume() {
    if (OnResume) OnResume(this);
}

void TWaveAudioIO::NotifyError() {
    // An assigned OnError replaces the exception, and the failing call then returns to its caller;
    // FLastError must be set before this runs.
    if (OnError) {
        OnError(this);
        return;
    }
    throw EWaveAudioSysError(ErrorText(FLastError));
}

void TWaveAudioIO::NotifyLevel(const void* buffer, std::uint32_t size) {
    if (OnLevel && !FDestroying && FDeviceFormat.wFormatTag == WAVE_FORMAT_PCM)
        OnLevel(this, PeakLevelPercent(buffer, size, FDeviceFormat));
}

void TWaveAudioIO::NotifyBufferFilled(const void* buffer, std::uint32_t size) {
    if (OnBufferFilled && !FDestroying) OnBufferFilled(this, buffer, size);
}

bool TWaveAudioIO::CheckResult(MMRESULT code) {
    // Success is stored too, so LastError describes the latest checked call and not the latest
    // failure. Callers must be ready for both outcomes of a failure, the returned false and the
    // exception.
    FLastError = code;
    if (code == MMSYSERR_NOERROR) return true;
    NotifyError();
    return false;
}

bool TWaveAudioIO::SetupHeader(WAVEHDR*& header, std::uint32_t size, void* buffer) {
    // Erases by pointer value while the pointer is still intact, then clears the caller's variable
    // so that it cannot be used after the delete.
    const auto freeHeader = [this](WAVEHDR*& freed) {
        std::erase(FHeaders, freed);
        if (OwnsData(*freed)) std::free(freed->lpData);
        delete freed;
        freed = nullptr;
    };
    if (size == 0) {
        if (header) freeHeader(header);
        return true;
    }
    if (!header) {
        // The non-throwing form lets a lack of memory take the same error path as a device error.
        header = new (std::nothrow) WAVEHDR{};
        if (!header) return CheckResult(MMSYSERR_NOMEM);
        FHeaders.push_back(header);
    }
    // The block belongs to someone else: it is forgotten, not freed, so that realloc below never
    // touches it and a new block is made.
    if (!OwnsData(*header)) {
        header->lpData = nullptr;
        header->dwBufferLength = 0;
    }
    char* data = header->lpData;
    if (!buffer) {
        if (!data || header->dwBufferLength != size) {
            data = static_cast<char*>(std::realloc(data, size));
            // A failed realloc leaves the old block valid and lpData still pointing to it, so
            // freeing the header releases that block as well.
            if (!data) {
                freeHeader(header);
                return CheckResult(MMSYSERR_NOMEM);
            }
        }
    } else {
        // The header changes from its own block to the caller's, so the own one is freed here
        // before its address is lost.
        if (OwnsData(*header)) std::free(data);
        data = static_cast<char*>(buffer);
    }
    *header = WAVEHDR{};
    // The reset above wiped the mark along with the old flags. Only an own block gets it back;
    // with a caller's buffer dwUser stays 0, and OwnsData is false.
    if (!buffer) header->dwUser = OwnerMark();
    header->lpData = data;
    header->dwBufferLength = size;
    return true;
}

TWaveCallback TWaveAudioIO::DeviceCallback() const {
    TWaveCallback callback;
    callback.Type = FCallbackType;
    if (FThread) callback.Thread = FThread->Id;
    callback.Window = FWindow;
    return callback;
}

void TWaveAudioIO::CreateCallback() {
    if (FAsync) {
        // The thread of the last close was told to quit then: it ends first.
        if (FCallbackThread.joinable()) FCallbackThread.join();
        FCallbackType = CALLBACK_THREAD;
        // Each open gets a new state object, since a waiter may still hold the one of the previous
        // thread.
        FThread = std::make_shared<TWaveThreadState>();
        FCallbackThread = TWaveThread::Start(*this, FThread);
        // No message posted to the thread may be lost: its queue must exist first.
        WaitPumpingMessages(FThread->ThreadEvent, INFINITE);
        FCallbackHandle = FThread->Id;
    } else {
        FCallbackType = CALLBACK_WINDOW;
        FWindow = TCallbackWindow::Allocate([this](const TThreadMessage& message) {
            DispatchWaveMessage(message.Message, message.LParam);
        });
        FCallbackHandle = reinterpret_cast<std::uintptr_t>(FWindow.get());
    }
}

void TWaveAudioIO::DestroyCallback() {
    // The handle serves as the guard against a second call. The thread is not joined here because
    // AfterClose may run on that very thread; CreateCallback and CloseBeforeDestroy join it.
    if (FCallbackHandle == 0) return;
    if (FCallbackType == CALLBACK_THREAD && FThread) {
        // Its queue exists since CreateCallback, and only this message ends the thread: the
        // one post cannot fail, and the thread handles everything queued before it.
        PostThreadMessage(FThread->Id, TThreadMessage{WM_QUIT});
    } else if (FWindow) {
        FWindow->Deallocate();
        FWindow.reset();
    }
    FCallbackHandle = 0;
}

bool TWaveAudioIO::DispatchWaveMessage(std::uint32_t message, std::intptr_t param) {
    auto* header = reinterpret_cast<WAVEHDR*>(param);
    // The lock is recursive, so a handler may take it again on the same thread.
    std::lock_guard guard(FLock);
    try {
        switch (message) {
        case MM_WOM_OPEN:
            WaveOutOpened();
            break;
        case MM_WOM_CLOSE:
            WaveOutClosed();
            break;
        case MM_WOM_DONE:
            WaveOutDone(header);
            break;
        case MM_WIM_OPEN:
            WaveInOpened();
            break;
        case MM_WIM_CLOSE:
            WaveInClosed();
            break;
        case MM_WIM_DATA:
            WaveInDataReady(header);
            break;
        default:
            // Not a wave message: the caller learns that it was not handled. A handler that threw
            // still counts as handled.
            return false;
        }
    } catch (const std::exception& error) {
        // An error in the data path must not end the callback.
        ShowHandlerException(error);
    }
    return true;
}

void TWaveAudioIO::WaitWhileOpening() {
    if (FCallbackHandle == 0) return;
    if (FCallbackType == CALLBACK_THREAD) {
        // An open holds the lock until it is over, and needs nothing of this thread meanwhile.
        const auto guard = Locked();
    } else {
        // In window mode the open message is served by the waiting thread itself, so it has to
        // dispatch messages instead of blocking.
        while (FOpening && FWindow)
            if (FWindow->DispatchPosted(WindowWaitMs)) break;
    }
}

// With a callback thread, the caller must not hold the lock: that thread needs it to handle the
// close message, and the wait would not end.
void TWaveAudioIO::WaitWhileClosing() {
    if (FCallbackHandle == 0) return;
    if (FCallbackType == CALLBACK_THREAD) {
        // This copy keeps the state and its Finished handle alive even if a new open replaces
        // FThread meanwhile.
        const auto thread = FThread;
        while (FClosing && thread)
            WaitPumpingMessages(thread->Finished, INFINITE);
    } else {
        // Handling the close message resets FWindow through DestroyCallback, which also ends the
        // loop.
        while (FWindow)
            if (FWindow->DispatchPosted(WindowWaitMs)) break;
    }
}

} // namespace vidmora
