// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A chunk of a 'movi' list, or an index entry for one.
struct TAviChunk {
    std::string Id;
    std::int64_t Position = 0; // of the chunk's header in the file
    std::uint32_t Size = 0;
    std::uint32_t Flags = 0; // index entries only: 0x10 for key frames, else 0
};

// A standard index ('ixNN'): the chunks of one stream in one RIFF.
struct TAviStandardIndex {
    std::string Id;
    std::int64_t Position = 0;
    std::uint32_t Size = 0; // with the chunk header
    std::string ChunkId;    // of the chunks listed
    std::vector<TAviChunk> Entries;
};

// An entry of a super index: where a standard index lies and how many samples it covers.
struct TAviSuperIndexSlot {
    std::int64_t Position = 0;
    std::uint32_t Size = 0;
    std::uint32_t Duration = 0;
};

// What a stream list ('strl') tells.
struct TAviStreamLayout {
    std::uint32_t Length = 0;     // strh dwLength
    std::uint32_t SampleSize = 0; // strh dwSampleSize
    std::string SuperIndexChunkId;
    std::optional<std::vector<TAviSuperIndexSlot>> SuperIndex; // when there is an 'indx'
    std::string Type;                                          // strh fccType: "vids" or "auds"
    std::array<std::int16_t, 4> Frame{}; // strh rcFrame: left, top, right, bottom
    // strf biWidth and biHeight of a video stream.
    std::int32_t FormatWidth = 0;
    std::int32_t FormatHeight = 0;
};

// A RIFF of the file and what its 'movi' list holds.
struct TAviRiff {
    std::string Form;
    std::int64_t Size = 0;             // with the header
    std::vector<TAviChunk> MoviChunks; // the chunks of the streams, not those of indexes
    std::vector<TAviStandardIndex> StandardIndexes;
};

// What the tests check of an AVI file, read by walking its chunks. ffmpeg forgives much (an
// index with wrong offsets, a wrong main header); other players do not.
struct TAviLayout {
    std::array<std::uint32_t, 14> MainHeader{}; // the 'avih' fields in file order
    std::vector<TAviStreamLayout> Streams;
    std::optional<std::uint32_t> ExtendedTotalFrames; // 'dmlh', when there is one
    std::vector<TAviRiff> Riffs;
    std::vector<TAviChunk> Index; // 'idx1'
    // What does not fit together (a chunk that runs past its list, RIFFs that do not make up
    // the file, an index of an unknown kind); empty when everything fits.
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
