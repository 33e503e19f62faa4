// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/avi/avi_file_reader.h"

#include "platform/avi/avi_headers.h"
#include "platform/avi/avi_index_reader.h"
#include "platform/avi/odml_layout.h"

#include <algorithm>
#include <optional>

namespace vidmora {

namespace {

// Turns the chunks of an AVI file into a source that holds one stream's header, its format and the
// places of its chunks. ReadAviSource finds the lists of the RIFF, FindStreamList has
// ReadStreamList and ParseStreamHeader decode the stream lists one by one, and the index readers
// then fill the chunk list. Input that breaks the format leaves as an EAviReadError, so a caller
// gets a whole result or none.
constexpr std::uint32_t ckidSTREAMHEADER = MakeFourCC('s', 't', 'r', 'h');
// Old writers leave out rcFrame, the last 8 bytes.
constexpr std::size_t StreamHeaderMinSize = 48;
constexpr std::size_t StreamHeaderSize = 56;

[[noreturn]] void BadFormat(const char* what) {
    throw EAviReadError(AVIERR_BADFORMAT, what);
}

// Takes the fields from their fixed byte offsets. dwCaps, dwEditCount, dwFormatChangeCount and
// szName are not set here and keep their defaults.
TAviStreamInfo ParseStreamHeader(const std::vector<std::uint8_t>& header) {
    if (header.size() < StreamHeaderMinSize) BadFormat("a stream header too short");
    const std::uint8_t* at = header.data();
    TAviStreamInfo info;
    info.fccType = UInt32At(at);
    info.fccHandler = UInt32At(at + 4);
    info.dwFlags = UInt32At(at + 8);
    info.wPriority = UInt16At(at + 12);
    info.wLanguage = UInt16At(at + 14);
    info.dwInitialFrames = UInt32At(at + 16);
    info.dwScale = UInt32At(at + 20);
    info.dwRate = UInt32At(at + 24);
    info.dwStart = UInt32At(at + 28);
    info.dwLength = UInt32At(at + 32);
    info.dwSuggestedBufferSize = UInt32At(at + 36);
    info.dwQuality = UInt32At(at + 40);
    info.dwSampleSize = UInt32At(at + 44);
    // A header of 48 to 55 bytes passes the check above and leaves rcFrame at its default.
    if (header.size() >= StreamHeaderSize) {
        // Left, top, right and bottom in 16 bits each.
        const auto edge = [&](int field) {
            // The cast to a signed 16-bit type comes first, so that 0xFFFF reads as -1 and not as
            // 65535.
            return static_cast<int>(static_cast<std::int16_t>(UInt16At(at + 48 + 2 * field)));
        };
        // The file stores edges where TRect takes a size: edges 10, 20, 650 and 500 give left 10,
        // top 20, width 640 and height 480.
        info.rcFrame = {edge(0), edge(1), edge(2) - edge(0), edge(3) - edge(1)};
    }
    return info;
}

TAviStreamList ReadStreamList(TRiffReader& riff, const TRiffChunk& streamList) {
    TAviStreamList list;
    std::optional<std::vector<std::uint8_t>> header;
    std::vector<std::uint8_t> name;
    riff.ForEachChild(streamList, [&](const TRiffChunk& chunk) {
        if (chunk.Id == ckidSTREAMHEADER)
            header = riff.ReadData(chunk);
        else if (chunk.Id == ckidSTREAMFORMAT)
            list.Format = riff.ReadData(chunk);
        else if (chunk.Id == ckidSTREAMNAME)
            name = riff.ReadData(chunk);
        else if (chunk.Id == ckidAVISUPERINDEX)
            list.SuperIndex = riff.ReadData(chunk);
    });
    // Checked after the walk, as the chunks may come in any order. A format chunk without data
    // counts as missing.
    if (!header || list.Format.empty()) BadFormat("a stream list without header or format");
    list.Info = ParseStreamHeader(*header);
    // The name ends at its first zero byte, or with the data when it has none; without a name
    // chunk it is empty.
    list.Info.szName.assign(name.begin(), std::find(name.begin(), name.end(), 0));
    return list;
}

} // namespace

std::optional<TAviStreamList> FindStreamList(TRiffReader& riff, const TRiffChunk& headers,
                                             std::uint32_t type) {
    std::optional<TAviStreamList> found;
    int number = 0;
    riff.ForEachChild(headers, [&](const TRiffChunk& chunk) {
        if (chunk.ListType != listtypeSTREAMHEADER || found) return;
        TAviStreamList list = ReadStreamList(riff, chunk);
        // Stream lists of other types count too: with audio first and video second, a search for
        // video gives Number 1.
        list.Number = number++;
        if (type == 0 || list.Info.fccType == type) found = std::move(list);
    });
    return found;
}

TAviSource ReadAviSource(TRiffReader& riff, const TRiffChunk& avi) {
    std::optional<TRiffChunk> headers, movi, idx1;
    riff.ForEachChild(avi, [&](const TRiffChunk& chunk) {
        if (chunk.ListType == listtypeAVIHEADER && !headers)
            headers = chunk;
        else if (chunk.ListType == listtypeAVIMOVIE && !movi)
            movi = chunk;
        else if (chunk.Id == ckidAVIOLDINDEX && !idx1)
            idx1 = chunk;
    });
    if (!headers || !movi) BadFormat("no header list or no 'movi' list");

    std::optional<TAviStreamList> first = FindStreamList(riff, *headers, 0);
    if (!first) throw EAviReadError(AVIERR_NODATA, "a file without streams");

    // Info is copied, not moved, because dwSampleSize is still read from it afterwards.
    TAviSource source{first->Info, std::move(first->Format),
                      TAviChunkList(first->Info.dwSampleSize)};
    // Both index readers return false only before they have added a chunk, so the next way starts
    // on an empty list and lists nothing twice. An index entry out of bounds throws instead of
    // falling through to the next way.
    if (!(first->SuperIndex && ReadOpenDmlIndex(riff, *first->SuperIndex, source.Chunks)) &&
        !(idx1 && ReadIdx1(riff, *idx1, *movi, 0, source.Chunks)))
        WalkMoviLists(riff, avi, 0, source.Chunks);
    return source;
}

} // namespace vidmora
