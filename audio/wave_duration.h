// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/wave_format.h"

#include <cstdint>

namespace vidmora {

// Conversions between milliseconds and byte counts of a format. Products are taken to 64 bits
// and divided rounding to nearest; a result past 32 bits is cut to the largest 32-bit value
// (and that to whole frames where the result counts them).

// The bytes of a device buffer that holds Milliseconds, rounded up to whole sample frames.
std::uint32_t DurationToBufferSize(const WAVEFORMATEX& format, std::uint32_t milliseconds);
// The bytes of Milliseconds of data, rounded down to whole sample frames.
std::uint32_t DurationToByteCount(const WAVEFORMATEX& format, std::uint32_t milliseconds);
// The milliseconds that Bytes play; 0 for a format without a byte rate.
std::uint32_t ByteCountToDuration(const WAVEFORMATEX& format, std::uint32_t bytes);

} // namespace vidmora
