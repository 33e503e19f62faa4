// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/wave_format.h"

#include <cstdint>
#include <vector>

namespace vidmora {

using TBytes = std::vector<std::uint8_t>;

WAVEFORMATEX StandardFormat(TPCMFormat pcmFormat);

// 16-bit samples as the little-endian bytes of a buffer, and back.
TBytes Bytes16(const std::vector<std::int16_t>& samples);
std::vector<std::int16_t> Samples16(const TBytes& bytes);

// Seconds of a sine wave of Frequency Hz and Amplitude (of full scale, 0..1) in every channel
// of an 8- or 16-bit PCM format.
TBytes Sine(const WAVEFORMATEX& format, double seconds, double frequency, double amplitude);

} // namespace vidmora
