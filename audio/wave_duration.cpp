// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/wave_duration.h"

#include <algorithm>
#include <limits>

namespace vidmora {

namespace {

constexpr std::uint64_t Max32 = std::numeric_limits<std::uint32_t>::max();

// A × B / C rounded to nearest; the product of two 32-bit values fits 64 bits.
std::uint64_t MulDiv(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    // C must not be 0; half of it is added so that the division rounds.
    return (static_cast<std::uint64_t>(a) * b + c / 2) / c;
}

std::uint32_t Saturated(std::uint64_t value) {
    return static_cast<std::uint32_t>(std::min(value, Max32));
}

} // namespace

// At 22050 bytes per second and 2-byte frames, 10 ms are 220.5 bytes, rounded to 221 and then
// raised to 222.
std::uint32_t DurationToBufferSize(const WAVEFORMATEX& format, std::uint32_t milliseconds) {
    std::uint64_t bytes = MulDiv(milliseconds, format.nAvgBytesPerSec, 1000);
    // Done in 64 bits, before the cut, so the addition cannot wrap.
    if (format.nBlockAlign > 1 && bytes % format.nBlockAlign != 0)
        bytes += format.nBlockAlign - bytes % format.nBlockAlign;
    return Saturated(bytes);
}

std::uint32_t DurationToByteCount(const WAVEFORMATEX& format, std::uint32_t milliseconds) {
    std::uint32_t bytes = Saturated(MulDiv(format.nAvgBytesPerSec, milliseconds, 1000));
    // The example of 221 bytes becomes 220 here. Cutting after the saturation keeps even the
    // largest result in whole frames.
    if (format.nBlockAlign > 1) bytes -= bytes % format.nBlockAlign;
    return bytes;
}

std::uint32_t ByteCountToDuration(const WAVEFORMATEX& format, std::uint32_t bytes) {
    // Guards the division.
    if (format.nAvgBytesPerSec == 0) return 0;
    return Saturated(MulDiv(1000, bytes, format.nAvgBytesPerSec));
}

} // namespace vidmora
