// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/wave_audio_in.h"

#include "audio/wave_audio_errors.h"
#include "platform/pulse/wave_in_device.h"

#include <cstdlib>

namespace vidmora {

namespace {

// The standard formats each capability bit of a device stands for.
constexpr struct {
    // A bit of dwFormats; DeviceFormats adds the entry's Format when the bit is set.
    std::uint32_t Capability;
    TPCMFormat Format;
} capabilityFormats[] = {
    {WAVE_FORMAT_1M08, Mono8bit11025Hz},  {WAVE_FORMAT_1S08, Stereo8bit11025Hz},
    {WAVE_FORMAT_1M16, Mono16bit11025Hz}, {WAVE_FORMAT_1S16, Stereo16bit11025Hz},
    {WAVE_FORMAT_2M08, Mono8bit22050Hz},  {WAVE_FORMAT_2S08, Stereo8bit22050Hz},
    {WAVE_FORMAT_2M16, Mono16bit22050Hz}, {WAVE_FORMAT_2S16, Stereo16bit22050Hz},
    {WAVE_FORMAT_4M08, Mono8bit44100Hz},  {WAVE_FORMAT_4S08, Stereo8bit44100Hz},
    {WAVE_FORMAT_4M16, Mono16bit44100Hz}, {WAVE_FORMAT_4S16, Stereo16bit44100Hz},
};

} // namespace

TWaveAudioIn::TWaveAudioIn() = default;

TWaveAudioIn::~TWaveAudioIn() {
    // Overrides of a derived class are gone by now, so a class that handles buffers in its
    // overrides has to close in its own destructor first, as TStockAudioRecorder does.
    CloseBeforeDestroy();
}

void TWaveAudioIn::SetPCMFormat(TPCMFormat value) {
    // Setting the current value again is accepted even while the device is open.
    if (value == FPCMFormat) return;
    if (DeviceIsOpen())
        throw EWaveAudioInvalidOperation("Audio format cannot be changed while device is open");
    FPCMFormat = value;
}

void TWaveAudioIn::SetSourceName(const std::string& name) {
    // OpenDevice reads the name under the same lock, so a change takes effect at the next open and
    // not in the middle of one.
    const auto guard = Locked();
    FSourceName = name;
}

std::uint32_t TWaveAudioIn::NumDevices() const {
    return WaveInDeviceCount();
}

std::string TWaveAudioIn::DeviceName() const {
    WAVEINCAPS caps;
    return WaveInDeviceCaps(DeviceID(), caps) == MMSYSERR_NOERROR ? caps.szPname : std::string();
}

TPCMFormats TWaveAudioIn::DeviceFormats() const {
    WAVEINCAPS caps;
    if (WaveInDeviceCaps(DeviceID(), caps) != MMSYSERR_NOERROR) return 0;
    // The table has no capability bits for 8000 Hz, so these four formats are reported for each
    // device whose capabilities can be read. A device with only WAVE_FORMAT_4S16 thus yields five
    // formats.
    TPCMFormats formats = PCMFormatBit(Mono8Bit8000Hz) | PCMFormatBit(Stereo8bit8000Hz) |
                          PCMFormatBit(Mono16bit8000Hz) | PCMFormatBit(Stereo16bit8000Hz);
    for (const auto& entry : capabilityFormats)
        if (caps.dwFormats & entry.Capability) formats |= PCMFormatBit(entry.Format);
    return formats;
}

std::uint32_t TWaveAudioIn::Position() {
    const auto guard = Locked();
    MMTIME time;
    time.wType = TIME_MS;
    // 0 also stands for no device or a failed query, so it does not prove that recording is at its
    // start.
    if (!FDevice || FDevice->GetPosition(time) != MMSYSERR_NOERROR) return 0;
    return MMTimeToMs(time);
}

std::optional<std::uint32_t> TWaveAudioIn::SourceQuietSince() {
    const auto guard = Locked();
    return FDevice ? FDevice->SourceQuietSince() : std::nullopt;
}

std::optional<std::chrono::steady_clock::time_point> TWaveAudioIn::StartedAt() {
    const auto guard = Locked();
    return FStartedAt;
}

std::string TWaveAudioIn::ErrorText(MMRESULT code) const {
    return WaveInErrorText(code);
}

MMRESULT TWaveAudioIn::CheckDeviceID(std::uint32_t id) const {
    WAVEINCAPS caps;
    return WaveInDeviceCaps(id, caps);
}

bool TWaveAudioIn::FormatSupported(const WAVEFORMATEX* format) {
    return TWaveInDevice::Query(DeviceID(), format) == MMSYSERR_NOERROR;
}

void TWaveAudioIn::ObtainWaveFormat(PWaveFormatEx& format, bool& freeIt) {
    // A chosen standard format wins over the OnFormat handler. Its record is allocated here and
    // released to the caller, so freeIt must be true; OpenDevice frees it.
    if (FPCMFormat != nonePCM) {
        freeIt = true;
        format = AllocWaveFormat(sizeof(WAVEFORMATEX)).release();
        MakeStandardPCMFormat(*format, FPCMFormat);
    } else if (OnFormat) {
        OnFormat(this, format, freeIt);
    }
}

bool TWaveAudioIn::OpenDevice() {
    // The three states are answered differently: an open under way gives false, a close under way
    // is waited for, and a device already open throws.
    if (Opening()) return false;
    if (Closing()) WaitWhileClosing();
    if (Active()) throw EWaveAudioInvalidOperation("Device is aleardy open");

    const auto guard = Locked();
    SetOpening(true);
    PWaveFormatEx format = nullptr;
    bool freeIt = true;
    // Whatever happens below, the format is freed and the open is over when this returns.
    struct TOpenEnd {
        // References, because ObtainWaveFormat fills in the record and the flag only after this
        // object is made.
        TWaveAudioIn& Device;
        PWaveFormatEx& Format;
        bool& FreeIt;
        ~TOpenEnd() {
            if (FreeIt && Format) TWaveFormatFree()(Format);
            // Runs while the lock is still held, since openEnd is declared after guard and so
            // destroyed before it.
            Device.SetOpening(false);
        }
    } openEnd{*this, format, freeIt};

    ObtainWaveFormat(format, freeIt);
    // The format is tried before the callback exists, so a refusal leaves no callback to undo.
    if (!CheckResult(TWaveInDevice::Query(DeviceID(), format, FSourceName))) return false;
    SetDeviceFormat(*format);
    CreateCallback();
    try {
        if (CheckResult(
                TWaveInDevice::Open(FDevice, DeviceID(), format, DeviceCallback(), FSourceName)))
            return true;
    } catch (const std::exception&) {
        // Reported already through the error path; the open just fails.
    }
    // Reached both when the open reported an error and when it threw.
    DestroyCallback();
    return false;
}

bool TWaveAudioIn::CloseDevice() {
    if (Closing()) return false;
    if (Opening()) WaitWhileOpening();
    if (!Active()) throw EWaveAudioInvalidOperation("Device is aleardy close");

    const auto guard = Locked();
    // Set before the reset, so that buffers coming back from it are released in WaveInDataReady
    // instead of being queued again.
    SetClosing(true);
    try {
        if (!FDevice || !CheckResult(FDevice->Reset())) {
            SetClosing(false);
            return false;
        }
        // Without buffers nothing drains: the device closes now.
        if (HeaderCount() == 0) return CheckResult(FDevice->Close());
        // True means only that the close has begun: WaveInDataReady releases the outstanding
        // buffers, and the last one closes the device through CloseWhenDrained.
        return true;
    } catch (const std::exception&) {
        SetClosing(false);
        return false;
    }
}

bool TWaveAudioIn::PauseDevice() {
    if (FPaused) return false;
    const auto guard = Locked();
    // With no open device only the flag changes; WaveInOpened then leaves the next device
    // unstarted until ResumeDevice is called.
    if (DeviceIsOpen() && !CheckResult(FDevice->Stop())) return false;
    FPaused = true;
    NotifyPause();
    return true;
}

bool TWaveAudioIn::ResumeDevice() {
    if (!FPaused) return false;
    const auto guard = Locked();
    if (DeviceIsOpen() && !CheckResult(FDevice->Start())) return false;
    FPaused = false;
    NotifyResume();
    return true;
}

bool TWaveAudioIn::QueueBuffer(WAVEHDR* header) {
    // Only a preparation made here is undone on failure; a header that came in prepared stays so.
    const bool prepareHere = !(header->dwFlags & WHDR_PREPARED);
    if (prepareHere && !CheckResult(FDevice->PrepareHeader(header))) return false;
    try {
        if (CheckResult(FDevice->AddBuffer(header))) return true;
    } catch (...) {
        // The result is not checked, so the failure that led here remains the one reported.
        if (prepareHere) FDevice->UnprepareHeader(header);
        throw;
    }
    if (prepareHere) FDevice->UnprepareHeader(header);
    return false;
}

void TWaveAudioIn::QueueBuffers() {
    // The conditions are tested again for each buffer, so a close that begins midway ends the
    // filling.
    while (HeaderCount() < BufferCount() && DeviceIsOpen() && !Closing()) {
        WAVEHDR* header = nullptr;
        try {
            if (!SetupHeader(header, BufferSize())) return;
            if (!QueueBuffer(header)) {
                // Size 0 releases the header, here and in the other methods.
                SetupHeader(header, 0);
                return;
            }
        } catch (const std::exception&) {
            SetupHeader(header, 0);
            return;
        }
    }
}

bool TWaveAudioIn::QueueUserBuffer(void* buffer, std::uint32_t size, bool freeIt) {
    WAVEHDR* header = nullptr;
    try {
        if (!SetupHeader(header, size, buffer)) return false;
        // The mark must be set before queueing, because the buffer may come back as soon as the
        // device has it. WaveInDataReady clears the mark when a handler keeps the block.
        if (freeIt) header->dwUser = OwnerMark();
        if (QueueBuffer(header)) return true;
    } catch (const std::exception&) {
    }
    SetupHeader(header, 0);
    return false;
}

// Leaves the flag true, so the block stays with the component and can be queued again.
void TWaveAudioIn::ProcessData(void*, std::uint32_t, bool&) {}

void TWaveAudioIn::WaveInOpened() {
    AfterOpen();
    // A close that came before this message has closed the device already.
    FStartedAt.reset();
    // A paused device stays open without starting, and one that is closing is not started at all.
    const bool startFailed = !FPaused && !Closing() && !CheckResult(FDevice->Start());
    if (!FPaused && !Closing() && !startFailed) FStartedAt = std::chrono::steady_clock::now();
    // A failed start counts as a pause, because ResumeDevice refuses unless FPaused is set; this
    // way it can try the start again.
    FPaused = FPaused || startFailed;
}

void TWaveAudioIn::WaveInClosed() {
    FDevice.reset();
    AfterClose();
}

void TWaveAudioIn::WaveInDataReady(WAVEHDR* header) {
    try {
        // The header is unprepared before its data is used. A buffer that comes back with no bytes
        // skips the handlers but is still requeued or released below.
        if (header && CheckResult(FDevice->UnprepareHeader(header)) &&
            header->dwBytesRecorded > 0) {
            bool freeIt = true;
            NotifyLevel(header->lpData, header->dwBytesRecorded);
            NotifyBufferFilled(header->lpData, header->dwBytesRecorded);
            ProcessData(header->lpData, header->dwBytesRecorded, freeIt);
            // The handler has taken the block: it is no longer this component's to free or reuse.
            if (!freeIt) header->dwUser = 0;
        }
        if (header) {
            // The count includes this header. If BufferCount drops from 4 to 3 while four are in
            // use, 4 <= 3 fails and this buffer is released, which brings the number down to the
            // new limit.
            const bool requeued = !Closing() && HeaderCount() <= BufferCount() &&
                                  SetupHeader(header, BufferSize()) && QueueBuffer(header);
            // The header is tested again because SetupHeader may have changed the pointer.
            if (!requeued && header) SetupHeader(header, 0);
        }
    } catch (...) {
        if (header) {
            // The exception may have come before or after the unpreparing above, or after a new
            // preparation, so the flag decides.
            if (header->dwFlags & WHDR_PREPARED) FDevice->UnprepareHeader(header);
            SetupHeader(header, 0);
        }
        // Needed on this path too: if this was the last buffer of a close under way, no later one
        // would come back to finish it.
        CloseWhenDrained();
        throw;
    }
    CloseWhenDrained();
}

void TWaveAudioIn::CloseWhenDrained() {
    // Does nothing until a close is under way and the last header has been released.
    if (Closing() && HeaderCount() == 0) CheckResult(FDevice->Close());
}

} // namespace vidmora
