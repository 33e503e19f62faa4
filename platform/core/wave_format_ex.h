// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

namespace vidmora {

inline constexpr std::uint16_t WAVE_FORMAT_PCM = 1;
inline constexpr std::uint16_t WAVE_FORMAT_IEEE_FLOAT = 3;
inline constexpr std::uint16_t WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

// The wave format record of WAV files and of the wave devices, laid out as on disk.
#pragma pack(push, 1)
struct WAVEFORMATEX {
    std::uint16_t wFormatTag;
    std::uint16_t nChannels;
    std::uint32_t nSamplesPerSec;
    std::uint32_t nAvgBytesPerSec;
    std::uint16_t nBlockAlign;
    std::uint16_t wBitsPerSample;
    std::uint16_t cbSize; // bytes of codec data that follow the record
};

// The record with wFormatTag WAVE_FORMAT_EXTENSIBLE: the sound's format is its SubFormat.
struct WAVEFORMATEXTENSIBLE {
    WAVEFORMATEX Format;
    std::uint16_t wValidBitsPerSample;
    std::uint32_t dwChannelMask; // a bit for each speaker, in the order of the channels
    std::uint8_t SubFormat[16];  // a GUID as stored
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);
static_assert(sizeof(WAVEFORMATEXTENSIBLE) == 40);

// The format tag of the sound that the Size bytes of a record at Format describe: its
// wFormatTag, or for a WAVEFORMATEXTENSIBLE the tag that its SubFormat stands for
// (KSDATAFORMAT_SUBTYPE_PCM is WAVE_FORMAT_PCM); WAVE_FORMAT_EXTENSIBLE when it stands for none.
std::uint16_t SoundFormatTag(const void* format, std::size_t size);

} // namespace vidmora
