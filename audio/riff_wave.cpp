// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/riff_wave.h"

#include <algorithm>
#include <exception>
#include <limits>

namespace vidmora {

namespace {

// Writes and reads the header of a WAVE file as nested RIFF chunks: 'RIFF' holds 'fmt ' and then
// 'data'. Writing closes the format chunk at once but leaves the other two open, so the caller can
// append samples and then ascend out of both to fix their sizes. Reading descends in the same
// order and hands out the format with the size and offset of the samples. StartWaveOnStream and
// ReadWaveHeaderFromStream wrap these steps for a bare stream and turn its exceptions into a
// failed result.
constexpr FOURCC WaveForm = MakeFourCC("WAVE");
constexpr FOURCC FormatId = MakeFourCC("fmt ");
constexpr FOURCC DataId = MakeFourCC("data");

// The 'fmt ' chunk of old files ends before wBitsPerSample.
constexpr std::uint32_t SmallestFormatChunk = 14;
// A record with all the codec data cbSize can announce.
constexpr std::uint32_t LargestFormatChunk =
    sizeof(WAVEFORMATEX) + std::numeric_limits<std::uint16_t>::max();

// Puts the handle back where it was when the header reading began.
class TPositionKeeper {
public:
    explicit TPositionKeeper(TRiffFile& riff) : FRiff(riff), FPosition(riff.Position()) {}
    ~TPositionKeeper() { FRiff.Seek(FPosition, soBeginning); }
    TPositionKeeper(const TPositionKeeper&) = delete;
    TPositionKeeper& operator=(const TPositionKeeper&) = delete;

private:
    TRiffFile& FRiff;
    std::int64_t FPosition;
};

TWaveFormatPtr ReadFormatChunk(TRiffFile& riff, const TRiffChunkInfo& chunk) {
    // The size comes from the file, so it is bounded before it decides how much to allocate.
    if (chunk.Size < SmallestFormatChunk || chunk.Size > LargestFormatChunk) return nullptr;
    TWaveFormatPtr format = AllocWaveFormat(chunk.Size);
    if (!format || riff.Read(format.get(), chunk.Size) != chunk.Size) return nullptr;
    // Codec data announced beyond the chunk would be read past the block by every user.
    if (WaveFormatSize(*format) > std::max<std::size_t>(chunk.Size, sizeof(WAVEFORMATEX)))
        return nullptr;
    return format;
}

} // namespace

std::unique_ptr<TRiffFile> OpenRiffOnStream(TStream& stream) {
    auto riff = std::make_unique<TRiffFile>(stream);
    if (riff->Seek(0, soBeginning) != 0) return nullptr;
    return riff;
}

bool WriteRiffWaveHeader(TRiffFile& riff, const WAVEFORMATEX& format, TRiffChunkInfo& riffChunk,
                         TRiffChunkInfo& dataChunk) {
    // Fresh records drop whatever an earlier recording left in the caller's variables; Size starts
    // at 0 and CreateChunk sets the 'RIFF' id.
    riffChunk = TRiffChunkInfo{.FormType = WaveForm};
    dataChunk = TRiffChunkInfo{.Id = DataId};
    TRiffChunkInfo formatChunk{.Id = FormatId};
    const auto formatSize = static_cast<std::int64_t>(WaveFormatSize(format));
    // The steps run in file order and the first failure ends them. Ascending out of the format
    // chunk replaces its size 0 and adds a pad byte if needed. With an 18-byte format, its header
    // starts at 12, the format at 20, the data header at 38 and the samples at 46.
    return riff.Seek(0, soBeginning) == 0 && riff.CreateChunk(riffChunk, TRiffCreate::Riff) &&
           riff.CreateChunk(formatChunk, TRiffCreate::Chunk) &&
           riff.Write(&format, formatSize) == formatSize && riff.Ascend(formatChunk) &&
           riff.CreateChunk(dataChunk, TRiffCreate::Chunk);
}

std::unique_ptr<TRiffFile> StartWaveOnStream(TStream& stream, const WAVEFORMATEX& format,
                                             TRiffChunkInfo& riffChunk, TRiffChunkInfo& dataChunk) {
    auto riff = OpenRiffOnStream(stream);
    if (!riff) return nullptr;
    try {
        stream.SetSize(0);
    } catch (const std::exception&) {
        return nullptr;
    }
    if (!WriteRiffWaveHeader(*riff, format, riffChunk, dataChunk)) return nullptr;
    return riff;
}

bool ReadRiffWaveHeader(TRiffFile& riff, TWaveFormatPtr& format, std::uint32_t& dataSize,
                        std::uint32_t& dataOffset) {
    // Declared first, so each return below puts the position back.
    TPositionKeeper keeper(riff);
    format.reset();
    TRiffChunkInfo wave{.FormType = WaveForm};
    TRiffChunkInfo formatChunk{.Id = FormatId};
    if (riff.Seek(0, soBeginning) != 0 || !riff.Descend(wave, nullptr, TRiffFind::Riff) ||
        !riff.Descend(formatChunk, &wave, TRiffFind::Chunk))
        return false;
    TWaveFormatPtr read = ReadFormatChunk(riff, formatChunk);
    TRiffChunkInfo dataChunk{.Id = DataId};
    // The search for 'data' starts behind the format chunk, so samples placed before it are not
    // found. The offset is handed out in 32 bits, hence the limit.
    if (!read || !riff.Ascend(formatChunk) || !riff.Descend(dataChunk, &wave, TRiffFind::Chunk) ||
        dataChunk.DataOffset > std::numeric_limits<std::uint32_t>::max())
        return false;
    // The outputs are set only once all parts are found; on failure the format stays empty and the
    // two numbers keep their old values.
    format = std::move(read);
    dataSize = dataChunk.Size;
    dataOffset = static_cast<std::uint32_t>(dataChunk.DataOffset);
    return true;
}

bool ReadWaveHeaderFromStream(TStream& stream, TWaveFormatPtr& format, std::uint32_t& dataSize,
                              std::uint32_t& dataOffset) {
    try {
        if (stream.Size() == 0) return false;
    } catch (const std::exception&) {
        return false;
    }
    const auto riff = OpenRiffOnStream(stream);
    return riff && ReadRiffWaveHeader(*riff, format, dataSize, dataOffset);
}

} // namespace vidmora
