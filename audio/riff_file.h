// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/core/stream.h"

#include <cstdint>

namespace vidmora {

using FOURCC = std::uint32_t;

constexpr FOURCC MakeFourCC(const char (&code)[5]) {
    return static_cast<FOURCC>(static_cast<std::uint8_t>(code[0])) |
           static_cast<FOURCC>(static_cast<std::uint8_t>(code[1])) << 8 |
           static_cast<FOURCC>(static_cast<std::uint8_t>(code[2])) << 16 |
           static_cast<FOURCC>(static_cast<std::uint8_t>(code[3])) << 24;
}

// A chunk entered by TRiffFile::Descend or made by TRiffFile::CreateChunk.
struct TRiffChunkInfo {
    FOURCC Id = 0;
    std::uint32_t Size = 0;      // of the data; for 'RIFF' the form type included
    FOURCC FormType = 0;         // of a 'RIFF' chunk
    std::int64_t DataOffset = 0; // stream position of the data
    bool Created = false;        // made here: Ascend writes its real size
};

enum class TRiffCreate { Chunk, Riff };
// What Descend looks for: the next chunk with the record's Id, or the next 'RIFF' with the
// record's FormType.
enum class TRiffFind { Chunk, Riff };

// RIFF chunks of a stream, read and written with a position of its own, so that others may
// move the stream's position in between. Nothing here throws: a failure of the stream
// becomes -1 or False. Every chunk read must lie within its parent and within the stream.
class TRiffFile {
public:
    explicit TRiffFile(TStream& stream) : FStream(stream) {}

    std::int64_t Position() const { return FPosition; }

    // Byte counts done, or -1 when the stream failed.
    std::int64_t Read(void* buffer, std::int64_t count);
    std::int64_t Write(const void* buffer, std::int64_t count);
    // The new position, or -1.
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin);

    // Writes the header of a new chunk with Chunk's Id (or 'RIFF' and its FormType) and Size,
    // and moves to its data.
    bool CreateChunk(TRiffChunkInfo& chunk, TRiffCreate kind);
    // Enters the chunk that Find asks for, searching from the position to the end of Parent
    // (or of the stream); the position ends at its data, past the form type of a 'RIFF'. On
    // failure the position stays.
    bool Descend(TRiffChunkInfo& chunk, const TRiffChunkInfo* parent, TRiffFind find);
    // Moves past the chunk and its pad byte. A created chunk ends at the position: its size is
    // written when it differs and a pad byte follows odd data.
    bool Ascend(TRiffChunkInfo& chunk);

private:
    bool ReadExactly(void* buffer, std::int64_t count);
    bool WriteExactly(const void* buffer, std::int64_t count);
    bool WriteUInt32At(std::int64_t position, std::uint32_t value);
    std::int64_t StreamSize();

    TStream& FStream;
    std::int64_t FPosition = 0;
};

} // namespace vidmora
