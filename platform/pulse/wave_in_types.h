// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/core/thread_messages.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vidmora {

class TCallbackWindow;

// Results of the capture driver, with the values of the Windows multimedia system.
using MMRESULT = std::uint32_t;
inline constexpr MMRESULT MMSYSERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_ERROR = 1;
inline constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
inline constexpr MMRESULT MMSYSERR_NOTENABLED = 3;
inline constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
inline constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
inline constexpr MMRESULT MMSYSERR_NODRIVER = 6;
inline constexpr MMRESULT MMSYSERR_NOMEM = 7;
inline constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;
inline constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
inline constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
inline constexpr MMRESULT WAVERR_BADFORMAT = 32;
inline constexpr MMRESULT WAVERR_STILLPLAYING = 33;
inline constexpr MMRESULT WAVERR_UNPREPARED = 34;

// The default capture device of the sound server.
inline constexpr std::uint32_t WAVE_MAPPER = 0xFFFFFFFF;

inline constexpr std::uint32_t CALLBACK_WINDOW = 0x10000;
inline constexpr std::uint32_t CALLBACK_THREAD = 0x20000;

// Messages the devices post to their callback: WParam is the device, LParam the buffer's
// header for the data messages.
inline constexpr std::uint32_t MM_WOM_OPEN = 0x3BB;
inline constexpr std::uint32_t MM_WOM_CLOSE = 0x3BC;
inline constexpr std::uint32_t MM_WOM_DONE = 0x3BD;
inline constexpr std::uint32_t MM_WIM_OPEN = 0x3BE;
inline constexpr std::uint32_t MM_WIM_CLOSE = 0x3BF;
inline constexpr std::uint32_t MM_WIM_DATA = 0x3C0;

// Where a device posts its messages: the message queue of a thread, or a callback window.
struct TWaveCallback {
    std::uint32_t Type = CALLBACK_THREAD;
    TThreadId Thread = 0;
    std::weak_ptr<TCallbackWindow> Window;
};

// One buffer handed to a device.
struct WAVEHDR {
    char* lpData = nullptr;
    std::uint32_t dwBufferLength = 0;
    std::uint32_t dwBytesRecorded = 0;
    std::uintptr_t dwUser = 0; // the owner of lpData, see TWaveAudioIO::SetupHeader
    std::uint32_t dwFlags = 0;
    std::uint32_t dwLoops = 0;
    WAVEHDR* lpNext = nullptr;
    std::uintptr_t reserved = 0;
};
inline constexpr std::uint32_t WHDR_DONE = 0x01;
inline constexpr std::uint32_t WHDR_PREPARED = 0x02;
inline constexpr std::uint32_t WHDR_INQUEUE = 0x10;

inline constexpr std::uint32_t TIME_MS = 0x01;
inline constexpr std::uint32_t TIME_SAMPLES = 0x02;
inline constexpr std::uint32_t TIME_BYTES = 0x04;
inline constexpr std::uint32_t TIME_SMPTE = 0x08;

// A position of a device in the unit its wType names.
struct MMTIME {
    std::uint32_t wType = TIME_MS;
    union {
        std::uint32_t ms;
        std::uint32_t sample;
        std::uint32_t cb;
        struct {
            std::uint8_t hour, min, sec, frame, fps, dummy, pad[2];
        } smpte;
    } u{};
};

// Standard formats a device can record, as bits of WAVEINCAPS::dwFormats.
inline constexpr std::uint32_t WAVE_FORMAT_1M08 = 0x001;
inline constexpr std::uint32_t WAVE_FORMAT_1S08 = 0x002;
inline constexpr std::uint32_t WAVE_FORMAT_1M16 = 0x004;
inline constexpr std::uint32_t WAVE_FORMAT_1S16 = 0x008;
inline constexpr std::uint32_t WAVE_FORMAT_2M08 = 0x010;
inline constexpr std::uint32_t WAVE_FORMAT_2S08 = 0x020;
inline constexpr std::uint32_t WAVE_FORMAT_2M16 = 0x040;
inline constexpr std::uint32_t WAVE_FORMAT_2S16 = 0x080;
inline constexpr std::uint32_t WAVE_FORMAT_4M08 = 0x100;
inline constexpr std::uint32_t WAVE_FORMAT_4S08 = 0x200;
inline constexpr std::uint32_t WAVE_FORMAT_4M16 = 0x400;
inline constexpr std::uint32_t WAVE_FORMAT_4S16 = 0x800;

struct WAVEINCAPS {
    std::string szPname;         // the device's name
    std::uint32_t dwFormats = 0; // WAVE_FORMAT_* bits
    std::uint16_t wChannels = 0;
};

} // namespace vidmora
