// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/core/stream.h"

#include <cstdint>

namespace vidmora {

// A chunk header holds the id and the size; a list header adds the list's type.
inline constexpr std::int64_t RiffChunkHeaderSize = 8;
inline constexpr std::int64_t RiffListHeaderSize = 12;

// Writes RIFF chunks to a stream: a four-character id, a little-endian 32-bit size and the
// data, padded to an even length. A list ('RIFF' or 'LIST') starts its data with a type.
// Failures surface as EStreamError from the stream.
class TRiffWriter {
public:
    explicit TRiffWriter(TStream& stream) : FStream(stream) {}

    void WriteChunkHeader(std::uint32_t id, std::uint32_t size);
    void WriteListHeader(std::uint32_t id, std::uint32_t size, std::uint32_t type);
    // Header, data and the pad byte after data of odd size.
    void WriteChunk(std::uint32_t id, const void* data, std::uint32_t size);
    // The pad byte that follows data of Size bytes when Size is odd.
    void WritePad(std::uint32_t size);
    // A chunk of Size zero bytes that readers skip; it keeps room for a chunk of the same
    // size to be written in its place later.
    void WriteJunk(std::uint32_t size);

    // A list whose size is filled in by EndList, once its chunks are written.
    std::int64_t BeginList(std::uint32_t id, std::uint32_t type);
    void EndList(std::int64_t start);

    void WriteUInt16(std::uint16_t value);
    void WriteUInt32(std::uint32_t value);

private:
    TStream& FStream;
};

} // namespace vidmora
