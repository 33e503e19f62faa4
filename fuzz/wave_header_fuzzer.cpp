// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the WAV header reader and walks every RIFF chunk they hold.
// Sanitizers catch over-reads; the checks below catch answers that would mislead a caller.

#include "audio/riff_file.h"
#include "audio/riff_wave.h"
#include "audio/wave_format.h"
#include "platform/core/stream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace vidmora;

constexpr FOURCC RiffId = MakeFourCC("RIFF");
constexpr FOURCC ListId = MakeFourCC("LIST");

void Check(bool condition) {
    if (!condition) std::abort();
}

// Enters each chunk of Parent in turn; the id is peeked first, so that Descend must find
// that very chunk. Each step moves at least one header forward, so the walk ends.
void WalkChunks(TRiffFile& riff, const TRiffChunkInfo* parent, std::int64_t streamSize) {
    for (;;) {
        const std::int64_t start = riff.Position();
        FOURCC id = 0;
        if (riff.Read(&id, sizeof id) != sizeof id || riff.Seek(start, soBeginning) != start)
            return;
        TRiffChunkInfo chunk{.Id = id};
        if (!riff.Descend(chunk, parent, TRiffFind::Chunk)) {
            Check(riff.Position() == start);
            return;
        }
        Check(chunk.DataOffset == start + 8);
        Check(chunk.DataOffset + chunk.Size <= streamSize);
        if (parent) Check(chunk.DataOffset + chunk.Size <= parent->DataOffset + parent->Size);
        if (chunk.Id == ListId) {
            FOURCC listType = 0;
            if (chunk.Size >= sizeof listType && riff.Read(&listType, sizeof listType) == 4)
                WalkChunks(riff, &chunk, streamSize);
        } else if (chunk.Id == RiffId) {
            WalkChunks(riff, &chunk, streamSize); // Descend has read the form type
        }
        if (!riff.Ascend(chunk)) return;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TMemoryStream stream;
    stream.Write(data, static_cast<std::int64_t>(size));
    const auto streamSize = static_cast<std::int64_t>(size);

    TWaveFormatPtr format;
    std::uint32_t dataSize = 0;
    std::uint32_t dataOffset = 0;
    if (ReadWaveHeaderFromStream(stream, format, dataSize, dataOffset)) {
        Check(format != nullptr);
        Check(std::int64_t{dataOffset} + dataSize <= streamSize);
        // Every user of the record reads its cbSize bytes of codec data: they must be there.
        const auto* bytes = reinterpret_cast<const volatile std::uint8_t*>(format.get());
        std::uint8_t sum = 0;
        for (std::size_t i = 0; i < WaveFormatSize(*format); ++i)
            sum = static_cast<std::uint8_t>(sum + bytes[i]);
        (void)sum;
    } else {
        Check(format == nullptr);
    }

    if (const auto riff = OpenRiffOnStream(stream)) WalkChunks(*riff, nullptr, streamSize);
    return 0;
}
