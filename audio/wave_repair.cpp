// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/wave_repair.h"

#include "audio/riff_file.h"
#include "audio/riff_wave.h"
#include "platform/core/stream.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>

namespace vidmora {

namespace {

// Restores the sizes in a WAV header from the length of the file itself. FindSamples walks the
// chunks up to 'data' and takes the block size from 'fmt '; RepairWaveFile then cuts the file to
// whole blocks, adds a pad byte if needed and writes both size fields. The size stored in 'data'
// is ignored, while the chunks before it must be intact. Success is reported only after the header
// has been read back and agrees with what was written.
constexpr std::int64_t ChunkHeaderSize = 8;
constexpr std::int64_t RiffHeaderSize = 12;
// Where nBlockAlign lies in a 'fmt ' chunk's data, and the smallest such chunk that has it.
constexpr std::int64_t BlockAlignAt = 12;
constexpr std::uint32_t SmallestFormatChunk = 14;

// The casts come before the shifts because a byte of 128 or more shifted by 24 would not fit a
// signed int. Bytes 44 AC 00 00 (hexadecimal) give 44100 on any host.
std::uint32_t UInt32At(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void WriteUInt32At(TStream& stream, std::int64_t position, std::uint32_t value) {
    const std::uint8_t bytes[4] = {
        static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
        static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    stream.SetPosition(position);
    stream.WriteBuffer(bytes, sizeof bytes);
}

// Where the samples of the wave in Stream begin and its block size, from the chunks before
// 'data', whose sizes must be right; false with Problem set.
bool FindSamples(TStream& stream, std::int64_t& dataOffset, std::uint16_t& blockAlign,
                 std::string& problem) {
    const std::int64_t size = stream.Size();
    std::uint8_t header[RiffHeaderSize];
    // A file too short for the header is not read; otherwise the comma operator seeks to the start
    // before the read is compared.
    if (size < RiffHeaderSize ||
        (stream.SetPosition(0), stream.Read(header, RiffHeaderSize)) != RiffHeaderSize) {
        problem = "no WAV header";
        return false;
    }
    if (UInt32At(header) != MakeFourCC("RIFF") || UInt32At(header + 8) != MakeFourCC("WAVE")) {
        problem = "not a WAV file";
        return false;
    }
    blockAlign = 0;
    // Position is at a chunk header on each pass, and fewer than 8 remaining bytes end the walk.
    for (std::int64_t position = RiffHeaderSize; position + ChunkHeaderSize <= size;) {
        std::uint8_t chunk[ChunkHeaderSize];
        stream.SetPosition(position);
        stream.ReadBuffer(chunk, ChunkHeaderSize);
        const std::uint32_t chunkSize = UInt32At(chunk + 4);
        const std::int64_t data = position + ChunkHeaderSize;
        if (UInt32At(chunk) == MakeFourCC("data")) {
            // Samples without a known block size cannot be cut to whole blocks, and RepairWaveFile
            // divides by that size.
            if (blockAlign == 0) break;
            dataOffset = data;
            return true;
        }
        // A chunk other than 'data' that runs past the end gives no way to find the next one.
        if (data + chunkSize > size) break;
        if (UInt32At(chunk) == MakeFourCC("fmt ") && chunkSize >= SmallestFormatChunk) {
            std::uint8_t field[2];
            stream.SetPosition(data + BlockAlignAt);
            stream.ReadBuffer(field, sizeof field);
            blockAlign = static_cast<std::uint16_t>(field[0] | field[1] << 8);
        }
        // Chunks start at even distances: one of 17 bytes with data at 20 is followed by the next
        // at 38. The 64-bit sum cannot wrap.
        position = data + chunkSize + chunkSize % 2;
    }
    problem = blockAlign == 0 ? "no wave format in the WAV header" : "no data in the WAV header";
    return false;
}

} // namespace

bool RepairWaveFile(const std::string& fileName, std::string& problem) {
    std::unique_ptr<TFileStream> opened;
    try {
        // Opened in a try block of its own, so that a failure here is told apart from one while
        // writing.
        opened = std::make_unique<TFileStream>(fileName, fmOpenReadWrite);
    } catch (const EStreamError& failure) {
        problem = std::string("cannot open the file: ") + failure.what();
        return false;
    }
    TFileStream& file = *opened;
    try {
        std::int64_t dataOffset = 0;
        std::uint16_t blockAlign = 0;
        if (!FindSamples(file, dataOffset, blockAlign, problem)) return false;
        // The RIFF's size, which counts the pad byte after odd data, is 32 bits.
        const std::int64_t room =
            std::numeric_limits<std::uint32_t>::max() - (dataOffset - ChunkHeaderSize) - 1;
        // With the samples at 44, room is 4294967258; the RIFF size then stays within 32 bits even
        // with a pad byte.
        std::int64_t samples = std::min(file.Size() - dataOffset, room);
        // 1003 bytes in blocks of 4 become 1000. The result never exceeds what the file holds, so
        // SetSize below only cuts.
        samples -= samples % blockAlign;
        const std::int64_t pad = samples % 2;
        file.SetSize(dataOffset + samples);
        if (pad != 0) {
            file.SetPosition(dataOffset + samples);
            file.WriteBuffer("", 1);
        }
        // The size of 'data' lies just before the samples and leaves out the pad byte. For 1001
        // bytes at 44 it is 1001, and the RIFF size is 44 + 1001 + 1 - 8 = 1038.
        WriteUInt32At(file, dataOffset - 4, static_cast<std::uint32_t>(samples));
        WriteUInt32At(file, 4, static_cast<std::uint32_t>(dataOffset + samples + pad - 8));
        TWaveFormatPtr format;
        std::uint32_t dataSize = 0, readOffset = 0;
        // Reading back through the ordinary header reader shows whether the result is usable,
        // including the parts of 'fmt ' that FindSamples did not look at.
        if (!ReadWaveHeaderFromStream(file, format, dataSize, readOffset) || dataSize != samples ||
            readOffset != dataOffset) {
            problem = "not a valid WAV header";
            return false;
        }
        return true;
    } catch (const EStreamError& failure) {
        problem = std::string("cannot write the file: ") + failure.what();
        return false;
    }
}

} // namespace vidmora
