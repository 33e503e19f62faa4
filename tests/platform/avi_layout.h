#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A chunk of the 'movi' list, or an 'idx1' entry for one.
struct TAviChunk {
    std::string Id;
    std::uint32_t Offset = 0; // from the 'movi' list type, as 'idx1' counts
    std::uint32_t Size = 0;
    std::uint32_t Flags = 0; // 'idx1' entries only
};

// What the tests check of an AVI file, read by walking its chunks. ffmpeg forgives much (an
// index with wrong offsets, a wrong main header); other players do not.
struct TAviLayout {
    std::array<std::uint32_t, 14> MainHeader{}; // the 'avih' fields in file order
    std::vector<TAviChunk> MoviChunks;
    std::vector<TAviChunk> Index;
    // What does not fit together (a chunk that runs past its list, a RIFF size other than
    // the file's); empty when everything fits.
    std::string Problem;
};

enum TMainHeaderField {
    mhMicroSecPerFrame = 0,
    mhMaxBytesPerSec = 1,
    mhFlags = 3,
    mhTotalFrames = 4,
    mhStreams = 6,
    mhSuggestedBufferSize = 7,
    mhWidth = 8,
    mhHeight = 9,
};

TAviLayout ReadAviLayout(const std::string& fileName);
