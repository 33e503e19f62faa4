// SPDX-License-Identifier: GPL-3.0-or-later
#include "wave_samples.h"

#include <cmath>
#include <numbers>

namespace vidmora {

// Makes the formats and sample bytes the audio tests work on. The bytes are put together by
// shifts, low byte first, so they do not depend on the machine's byte order.
WAVEFORMATEX StandardFormat(TPCMFormat pcmFormat) {
    // Zeroed first, because MakeStandardPCMFormat leaves the record alone for an unknown code.
    WAVEFORMATEX format{};
    MakeStandardPCMFormat(format, pcmFormat);
    return format;
}

TBytes Bytes16(const std::vector<std::int16_t>& samples) {
    TBytes bytes;
    for (const std::int16_t sample : samples) {
        // -2 is 0xFFFE and gives FE FF.
        bytes.push_back(static_cast<std::uint8_t>(sample));
        bytes.push_back(static_cast<std::uint8_t>(sample >> 8));
    }
    return bytes;
}

std::vector<std::int16_t> Samples16(const TBytes& bytes) {
    std::vector<std::int16_t> samples;
    // A single last byte is left out, and an empty buffer gives no samples.
    for (std::size_t at = 0; at + 1 < bytes.size(); at += 2)
        samples.push_back(static_cast<std::int16_t>(bytes[at] | bytes[at + 1] << 8));
    return samples;
}

TBytes Sine(const WAVEFORMATEX& format, double seconds, double frequency, double amplitude) {
    // A part of a frame is cut off.
    const auto frames = static_cast<std::size_t>(seconds * format.nSamplesPerSec);
    TBytes bytes;
    for (std::size_t frame = 0; frame < frames; ++frame) {
        const double value =
            amplitude * std::sin(2 * std::numbers::pi * frequency * frame / format.nSamplesPerSec);
        for (int channel = 0; channel < format.nChannels; ++channel) {
            if (format.wBitsPerSample == 8) {
                // 8-bit samples are unsigned around 128; full amplitude spans 1 to 255.
                bytes.push_back(static_cast<std::uint8_t>(std::lround(128 + 127 * value)));
            } else {
                const auto sample = static_cast<std::int16_t>(std::lround(32767 * value));
                bytes.push_back(static_cast<std::uint8_t>(sample));
                bytes.push_back(static_cast<std::uint8_t>(sample >> 8));
            }
        }
    }
    return bytes;
}

} // namespace vidmora
