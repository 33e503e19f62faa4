// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/avi/avi_errors.h"
#include "platform/core/stream.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vidmora {

// A file that cannot be read as what it claims to be; Result is the AVIERR_ code to report.
class EAviReadError : public std::runtime_error {
public:
    EAviReadError(TAviResult result, const std::string& what)
        : std::runtime_error(what), FResult(result) {}
    TAviResult Result() const { return FResult; }

private:
    TAviResult FResult;
};

// A chunk found in a file: its id, where its data lies and, for 'RIFF' and 'LIST', the type
// its data starts with.
struct TRiffChunk {
    std::uint32_t Id = 0;
    std::uint32_t ListType = 0; // 0 for chunks other than lists
    std::int64_t Data = 0;      // file position of the data
    std::uint32_t Size = 0;     // of the data, a list's type included

    std::int64_t End() const { return Data + Size; }
    // Where a list's chunks begin.
    std::int64_t Children() const { return Data + 4; }
};

// Little-endian fields of chunk data.
inline std::uint16_t UInt16At(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}
inline std::uint32_t UInt32At(const std::uint8_t* bytes) {
    return UInt16At(bytes) | static_cast<std::uint32_t>(UInt16At(bytes + 2)) << 16;
}
inline std::uint64_t UInt64At(const std::uint8_t* bytes) {
    return UInt32At(bytes) | static_cast<std::uint64_t>(UInt32At(bytes + 4)) << 32;
}

// Reads the chunks of a RIFF file: a four-character id, a little-endian 32-bit size, the data
// and a pad byte after data of odd size. Every chunk is checked to lie within its list, so a
// truncated or corrupt file gives EAviReadError with AVIERR_BADFORMAT instead of reads past
// its end; a failed read gives EStreamError.
class TRiffReader {
public:
    explicit TRiffReader(TStream& file) : FFile(file), FFileSize(file.Size()) {}

    std::int64_t FileSize() const { return FFileSize; }
    // The chunk whose header lies at Position; it must end by End.
    TRiffChunk ChunkAt(std::int64_t position, std::int64_t end);
    // Visits the chunks from Begin to End in order. Fewer than a header's bytes at the end
    // are taken for padding.
    void ForEachChunk(std::int64_t begin, std::int64_t end,
                      const std::function<void(const TRiffChunk&)>& visit);
    void ForEachChild(const TRiffChunk& list, const std::function<void(const TRiffChunk&)>& visit) {
        ForEachChunk(list.Children(), list.End(), visit);
    }

    void ReadAt(std::int64_t position, void* buffer, std::int64_t count);
    std::vector<std::uint8_t> ReadData(const TRiffChunk& chunk);

private:
    TStream& FFile;
    const std::int64_t FFileSize;
};

} // namespace vidmora
