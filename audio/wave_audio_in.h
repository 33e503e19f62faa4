// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/wave_audio_io.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace vidmora {

class TWaveInDevice;

// The standard formats as bits of a set: bit N stands for the TPCMFormat of ordinal N.
using TPCMFormats = std::uint32_t;
inline constexpr TPCMFormats PCMFormatBit(TPCMFormat format) {
    return TPCMFormats{1} << format;
}

// The wave input device: opens the capture device in PCMFormat (or the format OnFormat gives
// for nonePCM), keeps BufferCount buffers of BufferLength ms queued, and for every buffer that
// comes back reports its level, hands its data to ProcessData and queues it again. Closing
// resets the device and lets the queued buffers drain before the device is closed.
class TWaveAudioIn : public TWaveAudioIO {
public:
    TWaveAudioIn();
    ~TWaveAudioIn() override;

    TPCMFormat PCMFormat() const { return FPCMFormat; }
    // EWaveAudioInvalidOperation while the device is open.
    void SetPCMFormat(TPCMFormat value);
    // The server's source to record (a monitor of an output too) in place of DeviceID; empty
    // for DeviceID. For the next open.
    void SetSourceName(const std::string& name);
    bool Paused() const override { return FPaused; }

    std::uint32_t NumDevices() const override;
    std::string DeviceName() const override;
    // The standard formats of the device (the four 8000 Hz ones always), as PCMFormatBit bits.
    TPCMFormats DeviceFormats() const override;
    // Milliseconds recorded since the open; 0 when the device cannot tell.
    std::uint32_t Position() override;
    // Where the source went quiet (ms into the recording), while it gives nothing: the
    // device fills the time with silence meanwhile.
    std::optional<std::uint32_t> SourceQuietSince();
    // When the device of the last open started recording: its sample N lies N / rate after
    // this. None before it started.
    std::optional<std::chrono::steady_clock::time_point> StartedAt();
    std::string ErrorText(MMRESULT code) const override;
    bool FormatSupported(const WAVEFORMATEX* format) override;

    TWaveAudioGetFormatEvent OnFormat;

protected:
    void WaveInOpened() override;
    void WaveInClosed() override;
    void WaveInDataReady(WAVEHDR* header) override;
    void ObtainWaveFormat(PWaveFormatEx& format, bool& freeIt) override;
    MMRESULT CheckDeviceID(std::uint32_t id) const override;
    bool OpenDevice() override;
    bool CloseDevice() override;
    bool PauseDevice() override;
    bool ResumeDevice() override;
    bool DeviceIsOpen() const override { return FDevice != nullptr; }
    void QueueBuffers() override;

    bool QueueBuffer(WAVEHDR* header);
    // Queues the caller's block; with FreeIt the component frees it later.
    bool QueueUserBuffer(void* buffer, std::uint32_t size, bool freeIt);
    // The data of a filled buffer; a handler that keeps the block sets FreeIt to false.
    virtual void ProcessData(void* buffer, std::uint32_t size, bool& freeIt);

private:
    // The last buffer of a close has come back: the device closes.
    void CloseWhenDrained();

    std::unique_ptr<TWaveInDevice> FDevice;
    std::atomic<bool> FPaused{false};
    std::atomic<TPCMFormat> FPCMFormat{Mono16bit8000Hz};
    // Guarded by the lock.
    std::string FSourceName;
    std::optional<std::chrono::steady_clock::time_point> FStartedAt;
};

} // namespace vidmora
