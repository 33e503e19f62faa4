// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/wave_audio_events.h"
#include "audio/wave_format.h"
#include "platform/pulse/wave_in_types.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vidmora {

class TCallbackWindow;
class TWaitHandle;
struct TWaveThreadState;

// The root of the wave devices: the device number, the buffer scheme and the buffers, the
// callback that receives the device's messages (a thread of its own when Async, else a window
// of the opening thread), the lock that serialises every change of state and every message,
// the last error and the events. The device classes supply the device itself.
//
// Every message handler and every Open/Close/Pause/Resume of a device runs under the lock;
// with Async, buffers are handled on the callback thread, never on the caller's.
class TWaveAudioIO {
public:
    TWaveAudioIO();
    virtual ~TWaveAudioIO();
    TWaveAudioIO(const TWaveAudioIO&) = delete;
    TWaveAudioIO& operator=(const TWaveAudioIO&) = delete;

    bool Async() const { return FAsync; }
    // Ignored while active.
    void SetAsync(bool value);
    std::uint32_t DeviceID() const { return FDeviceID; }
    void SetDeviceID(std::uint32_t value) { FDeviceID = value; }
    MMRESULT LastError() const { return FLastError; }
    std::uint16_t BufferLength() const { return FBufferLength; }
    // Milliseconds of one buffer, at least 10; for buffers made from now on.
    void SetBufferLength(std::uint16_t value);
    std::uint16_t BufferCount() const { return FBufferCount; }
    void SetBufferCount(std::uint16_t value) { FBufferCount = value; }
    // From the creation of the callback during an open until the close message was handled.
    virtual bool Active() const { return FCallbackHandle != 0; }
    virtual void SetActive(bool value);
    virtual bool Paused() const = 0;
    virtual void SetPaused(bool value);
    bool Opening() const { return FOpening; }
    bool Closing() const { return FClosing; }
    std::uint32_t CallbackType() const { return FCallbackType; }
    // The callback thread's number, or the window's address; 0 without a callback.
    std::uintptr_t CallbackHandle() const { return FCallbackHandle; }
    int HeaderCount() const;
    // The bytes of one buffer: BufferLength ms of DeviceFormat, in whole sample frames.
    std::uint32_t BufferSize() const;
    // The format the device was opened with, without its codec data.
    const WAVEFORMATEX& DeviceFormat() const { return FDeviceFormat; }

    virtual std::uint32_t NumDevices() const = 0;
    virtual std::string DeviceName() const = 0;
    virtual std::uint32_t DeviceFormats() const = 0;
    virtual std::uint32_t Position() = 0;
    virtual std::string ErrorText(MMRESULT code) const = 0;
    virtual bool FormatSupported(const WAVEFORMATEX* format) = 0;
    bool PCMFormatSupported(TPCMFormat format);
    std::uint32_t MMTimeToMs(const MMTIME& time) const;

    void Lock() { FLock.lock(); }
    void Unlock() { FLock.unlock(); }
    // Holds the lock for the scope of the result.
    [[nodiscard]] std::lock_guard<std::recursive_mutex> Locked() { return std::lock_guard(FLock); }

    TWaveAudioEvent OnActivate;
    TWaveAudioEvent OnDeactivate;
    TWaveAudioEvent OnPause;
    TWaveAudioEvent OnResume;
    TWaveAudioEvent OnError;
    TWaveAudioLevelEvent OnLevel;
    std::function<void(TWaveAudioIO* sender, const void* buffer, std::uint32_t size)>
        OnBufferFilled;
    // Shows an exception that a message handler let through; the callback goes on. Unassigned:
    // the text goes to standard error.
    std::function<void(TWaveAudioIO* sender, const std::string& text)> OnHandlerException;

protected:
    // Closes the device and waits for the close to end; the most derived destructor calls it,
    // so that the device's own handlers still run during the close.
    void CloseBeforeDestroy();
    bool Destroying() const { return FDestroying; }
    void ShowHandlerException(const std::exception& error);

    // Message handlers.
    virtual void WaveInOpened() { AfterOpen(); }
    virtual void WaveInClosed() { AfterClose(); }
    virtual void WaveInDataReady(WAVEHDR*) {}
    virtual void WaveOutOpened() { AfterOpen(); }
    virtual void WaveOutClosed() { AfterClose(); }
    virtual void WaveOutDone(WAVEHDR*) {}

    // PWaveFormatEx: a record that the caller frees when FreeIt says so.
    virtual void ObtainWaveFormat(PWaveFormatEx& format, bool& freeIt) = 0;
    virtual MMRESULT CheckDeviceID(std::uint32_t id) const = 0;
    virtual bool OpenDevice() = 0;
    virtual bool CloseDevice() = 0;
    virtual bool PauseDevice() = 0;
    virtual bool ResumeDevice() = 0;
    virtual bool DeviceIsOpen() const = 0;
    virtual void QueueBuffers() = 0;
    virtual void ReleaseBuffers();
    virtual void AfterOpen();
    virtual void AfterClose();
    virtual void NotifyActivate();
    virtual void NotifyDeactivate();
    virtual void NotifyPause();
    virtual void NotifyResume();
    virtual void NotifyError();
    virtual void NotifyLevel(const void* buffer, std::uint32_t size);
    virtual void NotifyBufferFilled(const void* buffer, std::uint32_t size);

    // Stores Code in LastError; true for 0, otherwise the error path (OnError, or
    // EWaveAudioSysError with ErrorText(Code)) and false.
    bool CheckResult(MMRESULT code);
    // Size 0 frees Header (and its data block when this component owns it); otherwise Header
    // (made when none) gets Size bytes: Buffer's, or a block of its own (kept when it already
    // has one of that size). False, with MMSYSERR_NOMEM reported, when memory runs out.
    bool SetupHeader(WAVEHDR*& header, std::uint32_t size, void* buffer = nullptr);
    // Whether Header's data block belongs to this component.
    bool OwnsData(const WAVEHDR& header) const { return header.dwUser == OwnerMark(); }
    std::uintptr_t OwnerMark() const { return reinterpret_cast<std::uintptr_t>(this); }

    void CreateCallback();
    void DestroyCallback();
    // Hands a device message to its handler under the lock; false for other messages.
    bool DispatchWaveMessage(std::uint32_t message, std::intptr_t param);
    void WaitWhileOpening();
    void WaitWhileClosing();
    // The callback to give the device when opening it.
    TWaveCallback DeviceCallback() const;

    void SetOpening(bool value) { FOpening = value; }
    void SetClosing(bool value) { FClosing = value; }
    void SetDeviceFormat(const WAVEFORMATEX& format);
    std::vector<WAVEHDR*> FHeaders;

private:
    std::atomic<bool> FAsync{false};
    std::atomic<std::uint32_t> FDeviceID{WAVE_MAPPER};
    std::atomic<MMRESULT> FLastError{0};
    std::atomic<std::uint16_t> FBufferLength{1000};
    std::atomic<std::uint16_t> FBufferCount{2};
    std::atomic<bool> FOpening{false};
    std::atomic<bool> FClosing{false};
    std::atomic<std::uintptr_t> FCallbackHandle{0};
    std::atomic<std::uint32_t> FCallbackType{0};
    std::atomic<bool> FDestroying{false};
    // The callback thread's state, shared with those who wait for it, and the thread itself,
    // joined before the next one starts and when the component goes.
    std::shared_ptr<TWaveThreadState> FThread;
    std::thread FCallbackThread;
    std::shared_ptr<TCallbackWindow> FWindow;
    std::recursive_mutex FLock;
    WAVEFORMATEX FDeviceFormat{};

    friend class TWaveThread;
};

} // namespace vidmora
