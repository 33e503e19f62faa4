// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/avi/wave_file_reader.h"

#include "platform/core/wave_format_ex.h"

#include <optional>

namespace vidmora {

namespace {

// Builds an audio source from the children of a wave chunk: the first format chunk describes the
// sound and the first data chunk becomes the stream's single chunk. The format is checked before
// its fields are used, and unusable input ends in an EAviReadError.
constexpr std::uint32_t ckidWAVEFORMAT = MakeFourCC('f', 'm', 't', ' ');
constexpr std::uint32_t ckidWAVEDATA = MakeFourCC('d', 'a', 't', 'a');
// The fields up to wBitsPerSample, which PCM needs.
constexpr std::size_t WaveFormatMinSize = 16;

} // namespace

TAviSource ReadWaveSource(TRiffReader& riff, const TRiffChunk& wave) {
    std::optional<std::vector<std::uint8_t>> format;
    std::optional<TRiffChunk> data;
    riff.ForEachChild(wave, [&](const TRiffChunk& chunk) {
        // Later chunks of the same kind are ignored, and the two may come in either order.
        if (chunk.Id == ckidWAVEFORMAT && !format)
            format = riff.ReadData(chunk);
        else if (chunk.Id == ckidWAVEDATA && !data)
            data = chunk;
    });
    // The size check must come before the fixed-offset reads below, which reach up to byte 14.
    if (!format || !data || format->size() < WaveFormatMinSize)
        throw EAviReadError(AVIERR_BADFORMAT, "no wave format or no sound");
    if (SoundFormatTag(format->data(), format->size()) != WAVE_FORMAT_PCM)
        throw EAviReadError(AVIERR_UNSUPPORTED, "sound other than PCM");
    const std::uint32_t bytesPerSecond = UInt32At(format->data() + 8);
    const std::uint16_t blockAlign = UInt16At(format->data() + 12);
    if (bytesPerSecond == 0 || blockAlign == 0)
        throw EAviReadError(AVIERR_BADFORMAT, "a wave format without rate or block size");

    TAviSource source{{}, std::move(*format), TAviChunkList(blockAlign)};
    source.Info.fccType = streamtypeAUDIO;
    // Rate over scale is blocks a second: 176400 bytes a second in blocks of 4 give 44100. This is
    // why neither value may be zero.
    source.Info.dwScale = blockAlign;
    source.Info.dwRate = bytesPerSecond;
    source.Info.dwSampleSize = blockAlign;
    source.Chunks.Add(data->Data, data->Size, true);
    return source;
}

} // namespace vidmora
