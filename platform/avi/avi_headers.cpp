// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/avi/avi_headers.h"

namespace vidmora {

namespace {

// Writes header chunks field by field through TRiffWriter. Each function announces a fixed size
// and then writes exactly that many bytes, so a field added or dropped needs the same change in
// the size; otherwise a reader looks for the next chunk in the wrong place.
constexpr std::uint32_t ckidMAINAVIHEADER = MakeFourCC('a', 'v', 'i', 'h');
constexpr std::uint32_t ckidSTREAMHEADER = MakeFourCC('s', 't', 'r', 'h');
constexpr std::uint32_t listtypeEXTENDEDHEADER = MakeFourCC('o', 'd', 'm', 'l');
constexpr std::uint32_t ckidEXTENDEDHEADER = MakeFourCC('d', 'm', 'l', 'h');
// Ten fields and four reserved ones of 4 bytes each: 14 * 4 = 56.
constexpr std::uint32_t MainHeaderSize = 56;
// Eleven fields of 4 bytes, two of 2 bytes and four edges of 2 bytes: 44 + 4 + 8 = 56.
constexpr std::uint32_t StreamHeaderSize = 56;

} // namespace

void WriteMainHeader(TRiffWriter& riff, const TAviMainHeader& header) {
    riff.WriteChunkHeader(ckidMAINAVIHEADER, MainHeaderSize);
    riff.WriteUInt32(header.dwMicroSecPerFrame);
    riff.WriteUInt32(header.dwMaxBytesPerSec);
    riff.WriteUInt32(0); // dwPaddingGranularity
    riff.WriteUInt32(header.dwFlags);
    riff.WriteUInt32(header.dwTotalFrames);
    riff.WriteUInt32(0); // dwInitialFrames
    riff.WriteUInt32(header.dwStreams);
    riff.WriteUInt32(header.dwSuggestedBufferSize);
    riff.WriteUInt32(header.dwWidth);
    riff.WriteUInt32(header.dwHeight);
    for (int reserved = 0; reserved < 4; ++reserved)
        riff.WriteUInt32(0);
}

// The order of the fields is the one ParseStreamHeader reads by offset, so the two must change
// together.
void WriteStreamHeader(TRiffWriter& riff, const TAviStreamInfo& info) {
    riff.WriteChunkHeader(ckidSTREAMHEADER, StreamHeaderSize);
    riff.WriteUInt32(info.fccType);
    riff.WriteUInt32(info.fccHandler);
    riff.WriteUInt32(info.dwFlags);
    riff.WriteUInt16(info.wPriority);
    riff.WriteUInt16(info.wLanguage);
    riff.WriteUInt32(info.dwInitialFrames);
    riff.WriteUInt32(info.dwScale);
    riff.WriteUInt32(info.dwRate);
    riff.WriteUInt32(info.dwStart);
    riff.WriteUInt32(info.dwLength);
    riff.WriteUInt32(info.dwSuggestedBufferSize);
    riff.WriteUInt32(info.dwQuality);
    riff.WriteUInt32(info.dwSampleSize);
    // rcFrame as left, top, right and bottom in 16 bits each.
    const TRect& frame = info.rcFrame;
    // Only the low 16 bits of an edge are kept: -1 is stored as 0xFFFF, which the reader turns
    // back into -1.
    for (int edge : {frame.Left, frame.Top, frame.Right(), frame.Bottom()})
        riff.WriteUInt16(static_cast<std::uint16_t>(edge));
}

void WriteExtendedHeader(TRiffWriter& riff, std::uint32_t totalFrames) {
    // The room less the list's type and the chunk's header.
    constexpr auto HeaderSize =
        static_cast<std::uint32_t>(ExtendedHeaderReserve - 4 - RiffChunkHeaderSize);
    // The size of a list counts its type, so the whole reserve of 260 bytes goes in here.
    riff.WriteListHeader(ckidLIST, ExtendedHeaderReserve, listtypeEXTENDEDHEADER);
    riff.WriteChunkHeader(ckidEXTENDEDHEADER, HeaderSize);
    riff.WriteUInt32(totalFrames);
    // Starts at 4 because the frame count has taken the first 4 of the 248 bytes; 61 zero fields
    // follow.
    for (std::uint32_t reserved = 4; reserved < HeaderSize; reserved += 4)
        riff.WriteUInt32(0);
}

} // namespace vidmora
