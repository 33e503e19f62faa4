// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

namespace vidmora {

// Where the chunks of a stream being read lie in its file, in stream order, and which samples
// each holds: one a chunk when the samples have no fixed size (video frames), else as many as
// fit (audio blocks). Only this stays in memory of a file being read.
class TAviChunkList {
public:
    struct TChunk {
        std::int64_t Data; // file position of the chunk's data
        std::uint32_t Size;
        std::uint32_t Flags; // AVIIF_KEYFRAME or 0
        std::int64_t FirstSample;
    };

    explicit TAviChunkList(std::uint32_t sampleSize) : FSampleSize(sampleSize) {}

    // An empty chunk holds no key frame, whatever the file says.
    void Add(std::int64_t data, std::uint32_t size, bool keyFrame);

    std::uint32_t SampleSize() const { return FSampleSize; }
    std::int64_t Samples() const { return FSamples; }
    std::size_t Count() const { return FChunks.size(); }
    const TChunk& operator[](std::size_t index) const { return FChunks[index]; }
    std::int64_t SamplesIn(std::size_t index) const;
    // The index of the chunk that holds Sample, which must be below Samples().
    std::size_t IndexOf(std::int64_t sample) const;

private:
    std::uint32_t FSampleSize;
    std::int64_t FSamples = 0;
    std::vector<TChunk> FChunks;
};

} // namespace vidmora
