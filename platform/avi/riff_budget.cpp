// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/avi/riff_budget.h"

#include "platform/avi/avi_index.h"
#include "platform/avi/odml_index.h"

#include <algorithm>

namespace vidmora {

namespace {

// The size of a chunk's index entries in RIFF Riff.
std::int64_t IndexEntriesSize(int riff) {
    return StandardIndexEntrySize + (riff == 0 ? Idx1EntrySize : 0);
}

} // namespace

// In a later RIFF, 3 bytes of data cost 8 + 3 + 1 + 8 = 20.
std::int64_t TRiffBudget::ChunkCost(int riff, std::int64_t size) const {
    return RiffChunkHeaderSize + size + size % 2 + IndexEntriesSize(riff);
}

std::int64_t TRiffBudget::Room(int riff, std::int64_t used, std::int64_t chunks) const {
    const std::int64_t indexHeaders =
        FStreams * StandardIndexHeaderSize + (riff == 0 ? RiffChunkHeaderSize : 0);
    return FRiffLimit - used - indexHeaders - chunks * IndexEntriesSize(riff);
}

bool TRiffBudget::Fits(int riff, std::int64_t room, std::int64_t emptyChunks,
                       std::int64_t size) const {
    for (; riff < static_cast<int>(SuperIndexEntries); ++riff) {
        const std::int64_t emptyCost = ChunkCost(riff, 0);
        // Room may be negative once headers are taken off; the clamp then places no chunks.
        const std::int64_t placed = std::clamp(room / emptyCost, std::int64_t{0}, emptyChunks);
        emptyChunks -= placed;
        room -= placed * emptyCost;
        // If only the last chunk fails to fit, the next RIFF is tried with no empty chunks left.
        if (emptyChunks == 0 && ChunkCost(riff, size) <= room) return true;
        // A new RIFF: its header and the header of its 'movi' list.
        room = Room(riff + 1, 2 * RiffListHeaderSize, 0);
    }
    return false;
}

} // namespace vidmora
