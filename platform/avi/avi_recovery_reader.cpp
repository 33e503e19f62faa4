// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/avi/avi_recovery_reader.h"

#include "platform/avi/avi_file_reader.h"
#include "platform/avi/avi_file_settings.h"
#include "platform/avi/avi_headers.h"
#include "platform/avi/avi_index_reader.h"
#include "platform/avi/bitmap_info_header.h"
#include "platform/avi/libav_codecs.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace vidmora {

namespace {

constexpr std::uint32_t listtypeAVIRECORD = MakeFourCC('r', 'e', 'c', ' ');

// Ids are four printable characters; anything else is no chunk header, as the zeros a file
// system may leave where data did not reach the disk.
bool IsChunkId(std::uint32_t id) {
    for (int byte = 0; byte < 4; ++byte) {
        const auto character = static_cast<std::uint8_t>(id >> (8 * byte));
        if (character < 0x20 || character > 0x7E) return false;
    }
    return true;
}

// The records of a key-frame journal in order, read a block at a time.
class TJournalReader {
public:
    explicit TJournalReader(TStream* journal) : FJournal(journal) {
        if (FJournal) FJournal->SetPosition(0);
    }

    // The flags the journal notes for the chunk whose header lies at Offset with Size bytes;
    // none when it notes no such chunk. Chunks are asked for in file order.
    std::optional<std::uint32_t> FlagsOf(std::int64_t offset, std::uint32_t size) {
        while (Current() && FRecord.Offset < offset)
            FHave = false;
        if (!Current() || FRecord.Offset != offset || FRecord.Size != size) return std::nullopt;
        return FRecord.Flags;
    }

private:
    // The record not passed yet; false at the journal's end.
    bool Current() {
        if (FHave) return true;
        if (FAt + KeyJournalRecordSize > FBlock.size()) {
            if (!FJournal) return false;
            FBlock.resize(BlockRecords * KeyJournalRecordSize);
            FBlock.resize(static_cast<std::size_t>(
                FJournal->Read(FBlock.data(), static_cast<std::int64_t>(FBlock.size()))));
            FAt = 0;
            if (FBlock.size() < KeyJournalRecordSize) return false; // a torn last record
        }
        const std::uint8_t* bytes = FBlock.data() + FAt;
        FRecord = {static_cast<std::int64_t>(UInt64At(bytes)), UInt32At(bytes + 8),
                   UInt32At(bytes + 12)};
        FAt += KeyJournalRecordSize;
        FHave = true;
        return true;
    }

    static constexpr std::size_t BlockRecords = 4096;
    TStream* FJournal;
    std::vector<std::uint8_t> FBlock;
    std::size_t FAt = 0;
    TKeyJournalRecord FRecord{};
    bool FHave = false;
};

// Whether a chunk the journal does not note is a key frame in video of Format.
bool KeyWithoutJournal(const std::vector<std::uint8_t>& format) {
    if (format.size() < sizeof(BITMAPINFOHEADER)) return false;
    BITMAPINFOHEADER header;
    std::memcpy(&header, format.data(), sizeof header);
    return header.biCompression == 0 || IsIntraOnlyVideo(header.biCompression);
}

// The header list, which must lie whole in the file; the chunks before it are passed over.
TRiffChunk FindHeaderList(TRiffReader& riff) {
    for (std::int64_t position = RiffListHeaderSize;;) {
        const TRiffChunk chunk = riff.ChunkAt(position, riff.FileSize());
        if (chunk.ListType == listtypeAVIHEADER) return chunk;
        if (chunk.ListType == listtypeAVIMOVIE)
            throw EAviReadError(AVIERR_BADFORMAT, "no header list before 'movi'");
        position = chunk.End() + chunk.Size % 2;
    }
}

} // namespace

TAviSource ReadRecoveredAviSource(TRiffReader& riff, TStream* journal) {
    std::uint8_t start[RiffListHeaderSize] = {};
    if (riff.FileSize() >= RiffListHeaderSize) riff.ReadAt(0, start, sizeof start);
    if (UInt32At(start) != ckidRIFF || UInt32At(start + 8) != formtypeAVI)
        throw EAviReadError(AVIERR_BADFORMAT, "not an AVI file");
    const TRiffChunk headers = FindHeaderList(riff);
    std::optional<TAviStreamList> video = FindStreamList(riff, headers, streamtypeVIDEO);
    if (!video) throw EAviReadError(AVIERR_NODATA, "a file without video");

    // Every chunk is one frame.
    video->Info.dwSampleSize = 0;
    TAviSource source{video->Info, std::move(video->Format), TAviChunkList(0)};
    const bool keyWithoutJournal = KeyWithoutJournal(source.Format);
    TJournalReader keys(journal);
    // The last frame, and the empty positions after it, added once the next frame comes.
    struct {
        std::int64_t Data = 0;
        std::uint32_t Size = 0;
        bool Key = false;
    } last;
    std::int64_t emptyAfterLast = 0;
    // The sizes of RIFFs and lists may be 0 or wrong: a RIFF 'AVIX' and the lists 'movi' and
    // 'rec ' are entered, whatever else is passed over as one chunk.
    const std::int64_t end = riff.FileSize();
    std::int64_t position = headers.End() + headers.Size % 2;
    while (end - position >= RiffChunkHeaderSize) {
        std::uint8_t header[RiffListHeaderSize];
        const std::int64_t headerSize = std::min<std::int64_t>(end - position, sizeof header);
        riff.ReadAt(position, header, headerSize);
        const std::uint32_t id = UInt32At(header);
        const std::uint32_t size = UInt32At(header + 4);
        if (!IsChunkId(id)) break;
        if ((id == ckidRIFF || id == ckidLIST) && headerSize == RiffListHeaderSize) {
            const std::uint32_t type = UInt32At(header + 8);
            if ((id == ckidRIFF && type == formtypeAVIX) ||
                (id == ckidLIST && (type == listtypeAVIMOVIE || type == listtypeAVIRECORD))) {
                position += RiffListHeaderSize;
                continue;
            }
        }
        const std::int64_t data = position + RiffChunkHeaderSize;
        if (data + size > end) break; // torn
        if (IsDataChunkOf(id, video->Number)) {
            const std::optional<std::uint32_t> flags = keys.FlagsOf(position, size);
            const bool key = flags ? (*flags & AVIIF_KEYFRAME) != 0 : keyWithoutJournal;
            if (size == 0) {
                ++emptyAfterLast;
            } else {
                for (; emptyAfterLast > 0; --emptyAfterLast)
                    source.Chunks.Add(0, 0, false);
                source.Chunks.Add(data, size, key);
                last = {data, size, key};
            }
        }
        position = data + size + size % 2;
    }
    // Players show a frame until the next one, but not through empty positions at the end: a
    // recording killed during a still screen ends with its last key frame once more, where
    // that is the frame shown (as the writer puts key frames into a still stretch, it often is).
    const bool endOnKey = emptyAfterLast > 0 && last.Size > 0 && last.Key;
    for (; emptyAfterLast > (endOnKey ? 1 : 0); --emptyAfterLast)
        source.Chunks.Add(0, 0, false);
    if (endOnKey) source.Chunks.Add(last.Data, last.Size, true);
    if (source.Chunks.Count() == 0) throw EAviReadError(AVIERR_NODATA, "no frame in the file");
    return source;
}

} // namespace vidmora
