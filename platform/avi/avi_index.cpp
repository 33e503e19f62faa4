// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/avi/avi_index.h"

#include "platform/avi/avi_headers.h"

#include <limits>

namespace vidmora {

namespace {

// Merges the chunk lists of several streams into one 'idx1' index and writes it through a block
// buffer. WriteIdx1 puts entries into TIndexBlockWriter, which passes them on whenever a block is
// full and once more at the end.
constexpr std::int64_t BlockSize = 64 * 1024;

} // namespace

void TIndexBlockWriter::EndEntry() {
    // Tested only between entries, so none is split over two writes; with entries of 16 bytes a
    // block goes out after 4096 of them.
    if (FBlock.Position() >= BlockSize) Flush();
}

void TIndexBlockWriter::Flush() {
    FFile.WriteBuffer(FBlock.Memory(), FBlock.Position());
    FBlock.Clear();
}

void WriteIdx1(TStream& file, const std::vector<const TAviStreamIndex*>& streams,
               std::int64_t moviType) {
    std::size_t count = 0;
    for (const TAviStreamIndex* stream : streams)
        count += stream->Entries.size();
    TRiffWriter(file).WriteChunkHeader(ckidAVIOLDINDEX,
                                       static_cast<std::uint32_t>(count * Idx1EntrySize));

    TIndexBlockWriter entries(file);
    // Each stream's entries are in file order, so the next entry is the first of the streams'
    // next ones.
    std::vector<std::size_t> next(streams.size(), 0);
    const auto nextOffset = [&](std::size_t stream) {
        const std::vector<TAviIndexEntry>& index = streams[stream]->Entries;
        // A stream with no entries left reports the largest offset, so it loses to any stream that
        // still has some.
        return next[stream] < index.size() ? index[next[stream]].Offset
                                           : std::numeric_limits<std::int64_t>::max();
    };
    // Offsets 100 and 500 in one stream and 300 in another come out as 100, 300, 500. The loop
    // runs once per entry, so without entries no stream is touched.
    for (std::size_t written = 0; written < count; ++written) {
        std::size_t first = 0;
        for (std::size_t stream = 1; stream < streams.size(); ++stream)
            if (nextOffset(stream) < nextOffset(first)) first = stream;
        const TAviIndexEntry& entry = streams[first]->Entries[next[first]++];
        entries.WriteUInt32(streams[first]->ChunkId);
        entries.WriteUInt32(entry.Flags);
        // A chunk that directly follows the type of the 'movi' list gets the offset 4.
        entries.WriteUInt32(static_cast<std::uint32_t>(entry.Offset - moviType));
        entries.WriteUInt32(entry.Size);
        entries.EndEntry();
    }
    // Without this the last, partly filled block would never reach the file.
    entries.Flush();
}

} // namespace vidmora
