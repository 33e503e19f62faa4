// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/pcm_buffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vidmora {

namespace {

// One sample format seen as signed values around the zero line.
struct TSampleKind {
    // Also the step of the loops below, which work on single samples and take no account of
    // channels.
    std::size_t Bytes;
    int Min; // the lowest value a scaled sample may take
    int Max; // full scale of the positive half-wave
};

// Stored bytes 0 to 255 stand for -128 to 127, with the zero line at 128.
constexpr TSampleKind Unsigned8{1, -128, 127};
// -32768 is left out so that full scale is the same both ways.
constexpr TSampleKind Signed16{2, -32767, 32767};

// Null is the refusal for float and other sample widths; the public functions test it before
// touching a buffer.
const TSampleKind* KindOf(const WAVEFORMATEX& format) {
    if (format.wFormatTag != WAVE_FORMAT_PCM) return nullptr;
    if (format.wBitsPerSample == 8) return &Unsigned8;
    if (format.wBitsPerSample == 16) return &Signed16;
    return nullptr;
}

int SampleAt(const TSampleKind& kind, const std::uint8_t* bytes) {
    if (kind.Bytes == 1) return bytes[0] - 128;
    // Built byte by byte, low byte first, so the buffer needs no alignment. The cast restores the
    // sign: 0xFF 0xFF becomes -1.
    return static_cast<std::int16_t>(bytes[0] | bytes[1] << 8);
}

// The value must already fit the format, since higher bits are cut off. ScalePCMVolume clamps for
// this reason.
void SetSample(const TSampleKind& kind, std::uint8_t* bytes, int value) {
    if (kind.Bytes == 1) {
        bytes[0] = static_cast<std::uint8_t>(value + 128);
    } else {
        bytes[0] = static_cast<std::uint8_t>(value);
        bytes[1] = static_cast<std::uint8_t>(value >> 8);
    }
}

} // namespace

int PeakLevelPercent(const void* buffer, std::size_t size, const WAVEFORMATEX& format) {
    const TSampleKind* kind = KindOf(format);
    if (!kind) return -1;
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    // Starting at zero means negative samples never count, so the level measures the positive
    // half-wave. A 16-bit peak of 16384 gives 50; an empty buffer gives 0.
    int peak = 0;
    for (std::size_t at = 0; at + kind->Bytes <= size; at += kind->Bytes)
        peak = std::max(peak, SampleAt(*kind, bytes + at));
    return peak * 100 / kind->Max;
}

bool ReversePCM(void* buffer, std::size_t size, const WAVEFORMATEX& format) {
    const TSampleKind* kind = KindOf(format);
    if (!kind) return false;
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    const std::size_t count = size / kind->Bytes;
    // The indexes close in from both ends: of 5 samples, 0 and 4 then 1 and 3 change places, and 2
    // stays. Testing front + 1 keeps back from dropping below zero on an empty buffer.
    for (std::size_t front = 0, back = count; front + 1 < back; ++front) {
        --back;
        std::swap_ranges(bytes + front * kind->Bytes, bytes + (front + 1) * kind->Bytes,
                         bytes + back * kind->Bytes);
    }
    return true;
}

bool FillPCMSilence(void* buffer, std::size_t size, const WAVEFORMATEX& format) {
    const TSampleKind* kind = KindOf(format);
    if (!kind) return false;
    std::memset(buffer, kind->Bytes == 1 ? 128 : 0, size);
    return true;
}

bool ScalePCMVolume(void* buffer, std::size_t size, const WAVEFORMATEX& format, int percent) {
    const TSampleKind* kind = KindOf(format);
    if (!kind) return false;
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    for (std::size_t at = 0; at + kind->Bytes <= size; at += kind->Bytes) {
        const std::int64_t sample = SampleAt(*kind, bytes + at);
        // Percent is a change, not a level: 0 keeps the volume, -100 silences, and 50 turns 30000
        // into 45000, which the clamp holds at 32767 instead of letting it wrap.
        const std::int64_t scaled = sample + sample * percent / 100;
        SetSample(*kind, bytes + at,
                  static_cast<int>(std::clamp<std::int64_t>(scaled, kind->Min, kind->Max)));
    }
    return true;
}

bool AveragePCMBuffers(std::span<const TPCMInput> inputs, const WAVEFORMATEX& format,
                       std::size_t outSize, void* out) {
    const TSampleKind* kind = KindOf(format);
    if (!kind || inputs.empty()) return false;
    const auto count = static_cast<std::int64_t>(inputs.size());
    auto* outBytes = static_cast<std::uint8_t*>(out);
    for (std::size_t at = 0; at + kind->Bytes <= outSize; at += kind->Bytes) {
        std::int64_t sum = 0;
        // An input that has ended adds nothing but still counts in the divisor: 1000 beside a
        // finished buffer gives 500. An average can't leave the sample range, so no clamp is
        // needed.
        for (const TPCMInput& input : inputs)
            if (at + kind->Bytes <= input.Size)
                sum += SampleAt(*kind, static_cast<const std::uint8_t*>(input.Data) + at);
        // Written only after every input was read at this offset, so out may be the same buffer as
        // one of the inputs.
        SetSample(*kind, outBytes + at, static_cast<int>(sum / count));
    }
    return true;
}

} // namespace vidmora
