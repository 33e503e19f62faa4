// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/avi/riff_reader.h"

#include "platform/avi/avi_headers.h"

#include <algorithm>

namespace vidmora {

// Reads RIFF chunks and checks their bounds before handing them out. ForEachChunk steps through a
// range with ChunkAt, and a visitor can go down into a list through ForEachChild or fetch the
// bytes with ReadData. Each read goes through ReadAt, which sets the file position first, so a
// visitor may move it freely.
TRiffChunk TRiffReader::ChunkAt(std::int64_t position, std::int64_t end) {
    if (position < 0 || end - position < RiffChunkHeaderSize)
        throw EAviReadError(AVIERR_BADFORMAT, "a chunk header runs past its list");
    std::uint8_t header[RiffChunkHeaderSize];
    ReadAt(position, header, sizeof header);
    TRiffChunk chunk;
    chunk.Id = UInt32At(header);
    chunk.Size = UInt32At(header + 4);
    chunk.Data = position + RiffChunkHeaderSize;
    // End() adds in 64 bits, so a size near 4 GB cannot wrap round and pass.
    if (chunk.End() > end) throw EAviReadError(AVIERR_BADFORMAT, "a chunk runs past its list");
    if (chunk.Id == ckidRIFF || chunk.Id == ckidLIST) {
        if (chunk.Size < 4) throw EAviReadError(AVIERR_BADFORMAT, "a list without a type");
        std::uint8_t type[4];
        ReadAt(chunk.Data, type, sizeof type);
        chunk.ListType = UInt32At(type);
    }
    return chunk;
}

void TRiffReader::ForEachChunk(std::int64_t begin, std::int64_t end,
                               const std::function<void(const TRiffChunk&)>& visit) {
    // Each step covers at least the 8-byte header, so empty chunks cannot stall the loop. A chunk
    // at 100 with 5 bytes of data ends at 113, and the next starts at 114.
    for (std::int64_t position = begin; end - position >= RiffChunkHeaderSize;) {
        const TRiffChunk chunk = ChunkAt(position, end);
        visit(chunk);
        // The pad byte of the last chunk may be missing.
        position = std::min(chunk.End() + chunk.Size % 2, end);
    }
}

void TRiffReader::ReadAt(std::int64_t position, void* buffer, std::int64_t count) {
    FFile.SetPosition(position);
    FFile.ReadBuffer(buffer, count);
}

std::vector<std::uint8_t> TRiffReader::ReadData(const TRiffChunk& chunk) {
    std::vector<std::uint8_t> data(chunk.Size);
    ReadAt(chunk.Data, data.data(), chunk.Size);
    return data;
}

} // namespace vidmora
