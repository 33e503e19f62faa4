// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/avi/avi_index_reader.h"

#include "platform/avi/avi_headers.h"
#include "platform/avi/avi_index.h"
#include "platform/avi/odml_layout.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace vidmora {

namespace {

// Finds the data chunks of one stream and adds them to a TAviChunkList, in three ways that share
// no state but that list. ReadOpenDmlIndex follows a super index to the standard indexes, ReadIdx1
// reads the old index of a single 'movi' list, and WalkMoviLists needs no index and goes through
// the chunks themselves. The index readers check each place against the file or the list before
// adding it, and throw on a bad one. Chunks added before a throw stay in the list, so a caller has
// to drop it then.
constexpr std::uint32_t listtypeAVIRECORD = MakeFourCC('r', 'e', 'c', ' ');

// The OpenDML index chunks: a header of 24 bytes, then the entries.
constexpr std::int64_t OpenDmlIndexHeaderSize = 24;
constexpr std::int64_t SuperIndexEntrySize = 16;

// Index entries are read this many bytes at a time.
constexpr std::int64_t EntryBlockSize = 64 * 1024;

[[noreturn]] void BadIndex(const char* what) {
    throw EAviReadError(AVIERR_BADFORMAT, what);
}

// Visits Count entries of EntrySize bytes from Position on.
void ForEachEntry(TRiffReader& riff, std::int64_t position, std::int64_t count,
                  std::int64_t entrySize, const std::function<void(const std::uint8_t*)>& visit) {
    // With entries of 16 bytes a block holds 4096, so 5000 entries are read as 4096 and then 904.
    // The buffer is reused for each block, so visit must not keep the pointer it gets.
    const std::int64_t entriesPerBlock = EntryBlockSize / entrySize;
    std::vector<std::uint8_t> block;
    for (std::int64_t first = 0; first < count; first += entriesPerBlock) {
        const std::int64_t entries = std::min(entriesPerBlock, count - first);
        block.resize(static_cast<std::size_t>(entries * entrySize));
        riff.ReadAt(position + first * entrySize, block.data(), entries * entrySize);
        for (std::int64_t entry = 0; entry < entries; ++entry)
            visit(block.data() + entry * entrySize);
    }
}

// Where the offsets of 'idx1' count from: the place at which its first entry's chunk lies.
std::optional<std::int64_t> Idx1Base(TRiffReader& riff, const TRiffChunk& idx1,
                                     const TRiffChunk& movi) {
    if (idx1.Size < Idx1EntrySize) return std::nullopt;
    std::uint8_t entry[Idx1EntrySize];
    riff.ReadAt(idx1.Data, entry, sizeof entry);
    // Some writers count offsets from the type of the 'movi' list, others from the start of the
    // file. With movi.Data at 2000, a chunk at 2004 is stored as 4 by the first kind and as 2004
    // by the second.
    for (const std::int64_t base : {movi.Data, std::int64_t{0}}) {
        const std::int64_t chunk = base + UInt32At(entry + 8);
        // The four bytes of the id must lie inside the list before they are read.
        if (chunk < movi.Children() || chunk + 4 > movi.End()) continue;
        std::uint8_t id[4];
        riff.ReadAt(chunk, id, sizeof id);
        // A base counts as right only when the chunk found there carries the id that the entry
        // names.
        if (UInt32At(id) == UInt32At(entry)) return base;
    }
    return std::nullopt;
}

void ReadStandardIndex(TRiffReader& riff, const TRiffChunk& index, TAviChunkList& chunks) {
    if (index.Size < OpenDmlIndexHeaderSize) BadIndex("a standard index without a header");
    std::uint8_t header[OpenDmlIndexHeaderSize];
    riff.ReadAt(index.Data, header, sizeof header);
    // Field indexes have a third field per entry, which is of no use here.
    const std::int64_t entrySize = 4 * std::int64_t{UInt16At(header)};
    const std::int64_t count = UInt32At(header + 4);
    const auto base = static_cast<std::int64_t>(UInt64At(header + 12));
    if (entrySize < 8 || header[3] != AVI_INDEX_OF_CHUNKS ||
        OpenDmlIndexHeaderSize + count * entrySize > index.Size)
        BadIndex("a standard index of an unknown kind");
    // A stored base of 2^63 or more turns negative in the cast and is refused here. The upper
    // bound also keeps the sums below from overflowing 64 bits.
    if (base < 0 || base > riff.FileSize()) BadIndex("a standard index based outside the file");
    ForEachEntry(riff, index.Data + OpenDmlIndexHeaderSize, count, entrySize,
                 [&](const std::uint8_t* entry) {
                     const std::int64_t data = base + UInt32At(entry);
                     // The top bit of the size marks a frame that is not a key frame: 0x80000400
                     // is such a frame of 1024 bytes. The offset leads to the chunk's data, so no
                     // header size is added.
                     const std::uint32_t size = UInt32At(entry + 4) & ~AVISTDINDEX_DELTAFRAME;
                     if (data + size > riff.FileSize())
                         BadIndex("a standard index entry outside the file");
                     chunks.Add(data, size, (UInt32At(entry + 4) & AVISTDINDEX_DELTAFRAME) == 0);
                 });
}

void WalkMovi(TRiffReader& riff, const TRiffChunk& list, int stream, TAviChunkList& chunks) {
    riff.ForEachChild(list, [&](const TRiffChunk& chunk) {
        // A 'rec ' list groups chunks inside 'movi', so its children are visited in the same way
        // and file order is kept.
        if (chunk.ListType == listtypeAVIRECORD)
            WalkMovi(riff, chunk, stream, chunks);
        else if (IsDataChunkOf(chunk.Id, stream))
            chunks.Add(chunk.Data, chunk.Size, true);
    });
}

} // namespace

// The first two characters of an id are the stream number in decimal and lie in its low 16 bits:
// stream 1 matches '01dc' and '01wb'. Palette changes ('pc') and index chunks ('ix') carry a
// stream number too but hold no samples.
bool IsDataChunkOf(std::uint32_t id, int number) {
    const std::uint32_t kind = id >> 16;
    return (id & 0xFFFF) == MakeFourCC(static_cast<char>('0' + number / 10),
                                       static_cast<char>('0' + number % 10), 0, 0) &&
           kind != MakeFourCC('p', 'c', 0, 0) && kind != MakeFourCC('i', 'x', 0, 0);
}

bool ReadIdx1(TRiffReader& riff, const TRiffChunk& idx1, const TRiffChunk& movi, int stream,
              TAviChunkList& chunks) {
    const std::optional<std::int64_t> base = Idx1Base(riff, idx1, movi);
    // Nothing has been added yet, which lets the caller try another way.
    if (!base) return false;
    // The division drops an incomplete entry at the end.
    ForEachEntry(riff, idx1.Data, idx1.Size / Idx1EntrySize, Idx1EntrySize,
                 [&](const std::uint8_t* entry) {
                     if (!IsDataChunkOf(UInt32At(entry), stream)) return;
                     // Here the offset leads to the chunk's header, so its size is added to reach
                     // the data.
                     const std::int64_t data = *base + UInt32At(entry + 8) + RiffChunkHeaderSize;
                     const std::uint32_t size = UInt32At(entry + 12);
                     if (data < movi.Children() + RiffChunkHeaderSize || data + size > movi.End())
                         BadIndex("an 'idx1' entry outside 'movi'");
                     chunks.Add(data, size, (UInt32At(entry + 4) & AVIIF_KEYFRAME) != 0);
                 });
    return true;
}

bool ReadOpenDmlIndex(TRiffReader& riff, const std::vector<std::uint8_t>& superIndex,
                      TAviChunkList& chunks) {
    // The size is tested first, as the other two tests read from the header. The 4 stands for four
    // 4-byte units, the 16 bytes of an entry.
    if (superIndex.size() < OpenDmlIndexHeaderSize || UInt16At(superIndex.data()) != 4 ||
        superIndex[3] != AVI_INDEX_OF_INDEXES)
        BadIndex("a super index of an unknown kind");
    const std::int64_t count = UInt32At(superIndex.data() + 4);
    if (OpenDmlIndexHeaderSize + count * SuperIndexEntrySize >
        static_cast<std::int64_t>(superIndex.size()))
        BadIndex("a super index with more entries than room");
    for (std::int64_t entry = 0; entry < count; ++entry) {
        const std::uint8_t* fields =
            superIndex.data() + OpenDmlIndexHeaderSize + entry * SuperIndexEntrySize;
        // Only the position of the standard index is used; the rest of the entry is skipped.
        const auto position = static_cast<std::int64_t>(UInt64At(fields));
        ReadStandardIndex(riff, riff.ChunkAt(position, riff.FileSize()), chunks);
    }
    // A super index without entries lists nothing, and false lets the caller go on to another
    // source.
    return count > 0;
}

void WalkMoviLists(TRiffReader& riff, const TRiffChunk& avi, int stream, TAviChunkList& chunks) {
    const auto walkRiff = [&](const TRiffChunk& form) {
        riff.ForEachChild(form, [&](const TRiffChunk& chunk) {
            if (chunk.ListType == listtypeAVIMOVIE) WalkMovi(riff, chunk, stream, chunks);
        });
    };
    walkRiff(avi);
    // RIFF chunks start at even positions, so a RIFF of odd size is followed by a padding byte:
    // one that ends at 1001 has its successor at 1002.
    riff.ForEachChunk(avi.End() + avi.Size % 2, riff.FileSize(), [&](const TRiffChunk& chunk) {
        if (chunk.Id == ckidRIFF && chunk.ListType == formtypeAVIX) walkRiff(chunk);
    });
}

} // namespace vidmora
