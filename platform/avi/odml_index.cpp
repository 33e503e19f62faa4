// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/avi/odml_index.h"

#include "platform/avi/avi_file.h"
#include "platform/avi/odml_layout.h"

namespace vidmora {

namespace {

// The fields that start both kinds of index: the entry size in 32-bit words, a byte for the
// index's subtype (0) and one for its type, and the number of entries.
void WriteIndexHeader(TRiffWriter& riff, std::uint16_t wordsPerEntry, std::uint8_t type,
                      std::size_t entries) {
    riff.WriteUInt16(wordsPerEntry);
    // Type 1 becomes 0x0100, stored low byte first as 00 01.
    riff.WriteUInt16(static_cast<std::uint16_t>(type << 8)); // the subtype comes first
    riff.WriteUInt32(static_cast<std::uint32_t>(entries));
}

} // namespace

TAviSuperIndexEntry WriteStandardIndex(TStream& file, int number, const TAviStreamIndex& stream,
                                       std::int64_t base, std::uint32_t duration) {
    // Taken before anything is written, as the super index must point at the chunk's header.
    const std::int64_t start = file.Position();
    // The whole chunk, its own header included: three entries give 32 + 3 * 8 = 56 bytes. The
    // chunk header below declares 48, since a RIFF size leaves out those 8 bytes, but the returned
    // entry carries all 56.
    const std::int64_t size =
        StandardIndexHeaderSize +
        static_cast<std::int64_t>(stream.Entries.size()) * StandardIndexEntrySize;
    TRiffWriter riff(file);
    // The stream number becomes two decimal digits, 12 giving 'ix12', so it must lie between 0 and
    // 99.
    riff.WriteChunkHeader(MakeFourCC('i', 'x', static_cast<char>('0' + number / 10),
                                     static_cast<char>('0' + number % 10)),
                          static_cast<std::uint32_t>(size - RiffChunkHeaderSize));
    WriteIndexHeader(riff, 2, AVI_INDEX_OF_CHUNKS, stream.Entries.size());
    riff.WriteUInt32(stream.ChunkId);
    riff.WriteUInt32(static_cast<std::uint32_t>(base));
    riff.WriteUInt32(static_cast<std::uint32_t>(base >> 32));
    riff.WriteUInt32(0); // reserved

    TIndexBlockWriter entries(file);
    for (const TAviIndexEntry& entry : stream.Entries) {
        // Entry.Offset is where the chunk's header starts, and the index wants its data, hence the
        // 8 bytes added. With Base 1000 and a header at 1100, 108 is stored.
        entries.WriteUInt32(static_cast<std::uint32_t>(entry.Offset + RiffChunkHeaderSize - base));
        // The flag's sense is inverted: bit 31 marks chunks that are not key frames. A delta frame
        // of 1000 bytes is stored as 0x800003E8, so sizes must stay within
        // StandardIndexMaxChunkSize.
        entries.WriteUInt32(entry.Size |
                            ((entry.Flags & AVIIF_KEYFRAME) ? 0 : AVISTDINDEX_DELTAFRAME));
        entries.EndEntry();
    }
    entries.Flush();
    return {start, static_cast<std::uint32_t>(size), duration};
}

void WriteSuperIndex(TRiffWriter& riff, std::uint32_t chunkId,
                     const std::vector<TAviSuperIndexEntry>& entries) {
    // The declared size is the full reserve, 24 + 16 * 256 = 4120 bytes, however few entries are
    // used, so what follows in the file keeps its place. The count in the index header tells how
    // many are real.
    riff.WriteChunkHeader(ckidAVISUPERINDEX, SuperIndexReserve);
    WriteIndexHeader(riff, 4, AVI_INDEX_OF_INDEXES, entries.size());
    riff.WriteUInt32(chunkId);
    for (int reserved = 0; reserved < 3; ++reserved)
        riff.WriteUInt32(0);
    for (std::size_t entry = 0; entry < SuperIndexEntries; ++entry) {
        // The unused entries are zero.
        const TAviSuperIndexEntry used =
            entry < entries.size() ? entries[entry] : TAviSuperIndexEntry{0, 0, 0};
        riff.WriteUInt32(static_cast<std::uint32_t>(used.Offset));
        riff.WriteUInt32(static_cast<std::uint32_t>(used.Offset >> 32));
        riff.WriteUInt32(used.Size);
        riff.WriteUInt32(used.Duration);
    }
}

} // namespace vidmora
