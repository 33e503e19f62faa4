// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/core/wave_format_ex.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vidmora {

// A record together with the cbSize bytes that follow it.
using PWaveFormatEx = WAVEFORMATEX*;

struct TWaveFormatFree {
    void operator()(WAVEFORMATEX* format) const;
};
// A record in one heap block of its own, freed with it.
using TWaveFormatPtr = std::unique_ptr<WAVEFORMATEX, TWaveFormatFree>;

// A zero-filled block of Size bytes, and never fewer than a whole record.
TWaveFormatPtr AllocWaveFormat(std::size_t size);
// The record's bytes with its codec data: 18 + cbSize.
inline std::size_t WaveFormatSize(const WAVEFORMATEX& format) {
    return sizeof(WAVEFORMATEX) + format.cbSize;
}

// The standard PCM formats; ordinal = 1 + 4 * rate code + 2 * bits code + channel code.
enum TPCMFormat : std::uint8_t {
    nonePCM,
    Mono8Bit8000Hz,
    Stereo8bit8000Hz,
    Mono16bit8000Hz,
    Stereo16bit8000Hz,
    Mono8bit11025Hz,
    Stereo8bit11025Hz,
    Mono16bit11025Hz,
    Stereo16bit11025Hz,
    Mono8bit22050Hz,
    Stereo8bit22050Hz,
    Mono16bit22050Hz,
    Stereo16bit22050Hz,
    Mono8bit44100Hz,
    Stereo8bit44100Hz,
    Mono16bit44100Hz,
    Stereo16bit44100Hz,
    Mono8bit48000Hz,
    Stereo8bit48000Hz,
    Mono16bit48000Hz,
    Stereo16bit48000Hz,
};

// Sets a PCM format from its codes: channels 0 mono, 1 stereo; rates 0..4 for 8000, 11025,
// 22050, 44100 and 48000 Hz; bits 0 for 8, 1 for 16. A code out of range keeps its field.
void MakePCMFormat(WAVEFORMATEX& format, int channelCode, int rateCode, int bitsCode);
// Sets one of the standard formats; nonePCM leaves the record as it is.
void MakeStandardPCMFormat(WAVEFORMATEX& format, TPCMFormat pcmFormat);

// "PCM", "MPEG Layer-3" and the like; empty for a tag without a name.
std::string FormatTagName(std::uint16_t tag);
// One line such as "PCM: 44.100 kHz, 16 Bit, Stereo", with the locale's decimal separator.
std::string DescribeWaveFormat(const WAVEFORMATEX& format);

} // namespace vidmora
