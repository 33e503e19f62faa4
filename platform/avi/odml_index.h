// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/avi/avi_index.h"

#include <cstdint>
#include <vector>

namespace vidmora {

// A file past its first RIFF indexes each stream in two levels: a standard index ('ixNN') per
// RIFF lists the stream's chunks in that RIFF, and the stream's super index ('indx', in its
// stream list) lists the standard indexes.

// A super-index entry: where a standard index lies (the position of its header), its whole
// size, and how many samples of the stream it covers.
struct TAviSuperIndexEntry {
    std::int64_t Offset;
    std::uint32_t Size;
    std::uint32_t Duration;
};

// The room kept in every stream list for the super index: 24 bytes of header and 16 per entry.
// As a stream has at most one standard index per RIFF, this is also the most RIFFs a file may
// have: with RIFFs of 1 GB, files of up to 256 GB.
inline constexpr std::uint32_t SuperIndexEntries = 256;
inline constexpr std::uint32_t SuperIndexReserve = 24 + 16 * SuperIndexEntries;

// A standard index costs its header (with the chunk header) and 8 bytes per chunk.
inline constexpr std::int64_t StandardIndexHeaderSize = 8 + 24;
inline constexpr std::int64_t StandardIndexEntrySize = 8;

// Chunks of at most this size: a standard index keeps the key-frame flag in the size's bit 31.
inline constexpr std::int64_t StandardIndexMaxChunkSize = 0x7FFFFFFF;

// The standard index 'ixNN' of Stream Number's chunks, at File's position. Entries hold the
// offset of each chunk's data from Base, which must lie before the chunks and at most 4 GB
// before the last. Returns the super-index entry that points at it, covering Duration samples.
TAviSuperIndexEntry WriteStandardIndex(TStream& file, int number, const TAviStreamIndex& stream,
                                       std::int64_t base, std::uint32_t duration);

// The super index of the stream whose chunks carry ChunkId, filling the room kept for it.
void WriteSuperIndex(TRiffWriter& riff, std::uint32_t chunkId,
                     const std::vector<TAviSuperIndexEntry>& entries);

} // namespace vidmora
