#pragma once

#include "platform/core/stream.h"

#include <cstdint>
#include <vector>

namespace vidmora {

// Where a chunk lies: the file position of its header (64 bits, so that the same index serves
// files that continue past 4 GB), the size of its data and its index flags.
struct TAviIndexEntry {
    std::int64_t Offset;
    std::uint32_t Size;
    std::uint32_t Flags;
};

inline constexpr std::int64_t Idx1EntrySize = 16;

// The chunks of a stream, in file order, and the id they carry.
struct TAviStreamIndex {
    std::uint32_t ChunkId = 0;
    std::vector<TAviIndexEntry> Entries;
};

// The 'idx1' chunk at File's position: the chunks of all streams in file order, each at its
// offset from MoviType (the position of the 'movi' list's type).
void WriteIdx1(TStream& file, const std::vector<const TAviStreamIndex*>& streams,
               std::int64_t moviType);

} // namespace vidmora
