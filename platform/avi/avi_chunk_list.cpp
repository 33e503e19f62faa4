// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/avi/avi_chunk_list.h"

#include "platform/avi/avi_file.h"

#include <algorithm>

namespace vidmora {

void TAviChunkList::Add(std::int64_t data, std::uint32_t size, bool keyFrame) {
    const std::uint32_t flags = keyFrame && size > 0 ? AVIIF_KEYFRAME : 0;
    FChunks.push_back({data, size, flags, FSamples});
    FSamples += FSampleSize == 0 ? 1 : size / FSampleSize;
}

std::int64_t TAviChunkList::SamplesIn(std::size_t index) const {
    const std::int64_t next =
        index + 1 < FChunks.size() ? FChunks[index + 1].FirstSample : FSamples;
    return next - FChunks[index].FirstSample;
}

std::size_t TAviChunkList::IndexOf(std::int64_t sample) const {
    // The last chunk starting at or before Sample: chunks too short for a whole sample start
    // where the next one does and are passed over.
    const auto after = std::upper_bound(
        FChunks.begin(), FChunks.end(), sample,
        [](std::int64_t value, const TChunk& chunk) { return value < chunk.FirstSample; });
    return static_cast<std::size_t>(after - FChunks.begin()) - 1;
}

} // namespace vidmora
