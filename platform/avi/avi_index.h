// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/avi/riff_writer.h"
#include "platform/core/stream.h"

#include <cstdint>
#include <vector>

namespace vidmora {

// Where a chunk lies: the file position of its header (64 bits, as files continue past 4 GB),
// the size of its data and its index flags.
struct TAviIndexEntry {
    std::int64_t Offset;
    std::uint32_t Size;
    std::uint32_t Flags;
};

inline constexpr std::int64_t Idx1EntrySize = 16;

// The chunks of a stream in one RIFF, in file order, and the id they carry.
struct TAviStreamIndex {
    std::uint32_t ChunkId = 0;
    std::vector<TAviIndexEntry> Entries;
};

// Index entries put together in memory and written to a file in blocks, so that a long index
// takes neither a write per entry nor its whole size in memory.
class TIndexBlockWriter {
public:
    explicit TIndexBlockWriter(TStream& file) : FFile(file), FEntries(FBlock) {}

    void WriteUInt32(std::uint32_t value) { FEntries.WriteUInt32(value); }
    // Ends an entry; a full block goes to the file.
    void EndEntry();
    // Writes what is left; call it after the last entry.
    void Flush();

private:
    TStream& FFile;
    TMemoryStream FBlock;
    TRiffWriter FEntries;
};

// The 'idx1' chunk at File's position: the chunks of all streams in file order, each at its
// offset from MoviType (the position of the 'movi' list's type).
void WriteIdx1(TStream& file, const std::vector<const TAviStreamIndex*>& streams,
               std::int64_t moviType);

} // namespace vidmora
