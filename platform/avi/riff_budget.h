// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

namespace vidmora {

// What chunks cost against the RIFF limit. A chunk takes its header, its data and pad byte, and
// its entries in the indexes written as its RIFF closes: the stream's standard index and, in
// the first RIFF, 'idx1'. The headers of those indexes are kept free in every RIFF from the
// start, as whether the file goes past its first RIFF is not known until it does.
class TRiffBudget {
public:
    TRiffBudget(std::int64_t riffLimit, std::size_t streams)
        : FRiffLimit(riffLimit), FStreams(static_cast<std::int64_t>(streams)) {}

    // What a chunk of Size bytes takes of RIFF Riff (0 the first).
    std::int64_t ChunkCost(int riff, std::int64_t size) const;
    // The room left for chunks in RIFF Riff, of which Used bytes (headers and Chunks chunks)
    // are written.
    std::int64_t Room(int riff, std::int64_t used, std::int64_t chunks) const;
    // Whether EmptyChunks empty chunks and then one of Size bytes fit in RIFF Riff, which has
    // Room left, and the RIFFs a file may have after it, each chunk going to the RIFF being
    // written while it fits there.
    bool Fits(int riff, std::int64_t room, std::int64_t emptyChunks, std::int64_t size) const;

private:
    std::int64_t FRiffLimit;
    std::int64_t FStreams;
};

} // namespace vidmora
