// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/riff_file.h"

#include <algorithm>
#include <exception>
#include <limits>

namespace vidmora {

namespace {

// Walks and writes RIFF chunks through a stream that others may also move: each transfer first
// sets the stream to FPosition and then stores where it ended. Descend steps from header to header
// until one matches, CreateChunk writes a header, and Ascend leaves a chunk. Stream exceptions
// stop in the lowest methods as -1, so the chunk methods only test results. Created chunks must be
// ascended innermost first, because Ascend takes the current position as the end of the chunk.
constexpr FOURCC RiffId = MakeFourCC("RIFF");
constexpr std::int64_t ChunkHeaderSize = 8;
constexpr std::int64_t FormTypeSize = 4;

// Builds the value from single bytes, so the little-endian file order holds on any host and the
// pointer needs no alignment.
std::uint32_t UInt32At(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void PutUInt32(std::uint8_t* bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

bool Matches(const TRiffChunkInfo& found, const TRiffChunkInfo& wanted, TRiffFind find) {
    if (find == TRiffFind::Riff) return found.Id == RiffId && found.FormType == wanted.FormType;
    return found.Id == wanted.Id;
}

} // namespace

std::int64_t TRiffFile::Read(void* buffer, std::int64_t count) {
    try {
        FStream.SetPosition(FPosition);
        const std::int64_t done = FStream.Read(buffer, count);
        FPosition = FStream.Position();
        return done;
    } catch (const std::exception&) {
        return -1;
    }
}

std::int64_t TRiffFile::Write(const void* buffer, std::int64_t count) {
    try {
        FStream.SetPosition(FPosition);
        const std::int64_t done = FStream.Write(buffer, count);
        FPosition = FStream.Position();
        return done;
    } catch (const std::exception&) {
        return -1;
    }
}

std::int64_t TRiffFile::Seek(std::int64_t offset, TSeekOrigin origin) {
    try {
        // An offset from the current position counts from FPosition, not from where another user
        // left the stream.
        if (origin == soCurrent) FStream.SetPosition(FPosition);
        const std::int64_t position = FStream.Seek(offset, origin);
        if (position < 0) return -1;
        FPosition = position;
        return position;
    } catch (const std::exception&) {
        return -1;
    }
}

bool TRiffFile::ReadExactly(void* buffer, std::int64_t count) {
    return Read(buffer, count) == count;
}

bool TRiffFile::WriteExactly(const void* buffer, std::int64_t count) {
    return Write(buffer, count) == count;
}

bool TRiffFile::WriteUInt32At(std::int64_t position, std::uint32_t value) {
    std::uint8_t bytes[4];
    PutUInt32(bytes, value);
    // The position is put back even after a failed write, so patching a size field never moves the
    // caller.
    const std::int64_t back = FPosition;
    FPosition = position;
    const bool written = WriteExactly(bytes, sizeof bytes);
    FPosition = back;
    return written;
}

std::int64_t TRiffFile::StreamSize() {
    try {
        return FStream.Size();
    } catch (const std::exception&) {
        return -1;
    }
}

bool TRiffFile::CreateChunk(TRiffChunkInfo& chunk, TRiffCreate kind) {
    if (kind == TRiffCreate::Riff) chunk.Id = RiffId;
    std::uint8_t header[ChunkHeaderSize + FormTypeSize];
    PutUInt32(header, chunk.Id);
    PutUInt32(header + 4, chunk.Size);
    PutUInt32(header + 8, chunk.FormType);
    const std::int64_t headerSize =
        kind == TRiffCreate::Chunk ? ChunkHeaderSize : ChunkHeaderSize + FormTypeSize;
    // For a 'RIFF' the data starts at the form type, so its size includes those 4 bytes: a header
    // written at 0 gives DataOffset 8 and leaves the position at 12.
    chunk.DataOffset = FPosition + ChunkHeaderSize;
    chunk.Created = true;
    return WriteExactly(header, headerSize);
}

bool TRiffFile::Descend(TRiffChunkInfo& chunk, const TRiffChunkInfo* parent, TRiffFind find) {
    const std::int64_t start = FPosition;
    const std::int64_t streamSize = StreamSize();
    if (streamSize < 0) return false;
    // A parent whose size field runs past the stream is cut to the stream's real end.
    const std::int64_t end =
        parent ? std::min(parent->DataOffset + parent->Size, streamSize) : streamSize;
    for (;;) {
        TRiffChunkInfo found;
        std::uint8_t header[ChunkHeaderSize];
        if (FPosition + ChunkHeaderSize > end || !ReadExactly(header, sizeof header)) break;
        found.Id = UInt32At(header);
        found.Size = UInt32At(header + 4);
        found.DataOffset = FPosition;
        // 64-bit positions: a size near 4 GiB cannot wrap around.
        const std::int64_t dataEnd = found.DataOffset + found.Size;
        if (dataEnd > end) break;
        if (found.Id == RiffId) {
            std::uint8_t formType[FormTypeSize];
            if (found.Size < FormTypeSize || !ReadExactly(formType, sizeof formType)) break;
            found.FormType = UInt32At(formType);
        }
        if (Matches(found, chunk, find)) {
            chunk = found;
            return true;
        }
        // Chunks start at even distances, so odd data is followed by a pad byte: 5 bytes at 20 end
        // at 25 and the next header is read at 26. Chunks are skipped whole; the search does not
        // look inside them.
        FPosition = dataEnd + (found.Size & 1);
    }
    FPosition = start;
    return false;
}

bool TRiffFile::Ascend(TRiffChunkInfo& chunk) {
    if (chunk.Created) {
        // The size is what was written since the header: data at 46 and a position of 1046 give
        // 1000.
        const std::int64_t size = FPosition - chunk.DataOffset;
        if (size < 0 || size > std::numeric_limits<std::uint32_t>::max()) return false;
        // The size first: on a full disk the pad byte may not fit, yet the size is right.
        if (size != chunk.Size) {
            // The size field is the 4 bytes just before the data.
            if (!WriteUInt32At(chunk.DataOffset - 4, static_cast<std::uint32_t>(size)))
                return false;
            chunk.Size = static_cast<std::uint32_t>(size);
        }
        const std::uint8_t pad = 0;
        if (size % 2 != 0 && !WriteExactly(&pad, 1)) return false;
    }
    return Seek(chunk.DataOffset + chunk.Size + (chunk.Size & 1), soBeginning) >= 0;
}

} // namespace vidmora
