#pragma once

#include "platform/avi/avi_file.h"
#include "platform/avi/riff_writer.h"

#include <cstdint>

namespace vidmora {

inline constexpr std::uint32_t ckidRIFF = MakeFourCC('R', 'I', 'F', 'F');
inline constexpr std::uint32_t ckidLIST = MakeFourCC('L', 'I', 'S', 'T');
inline constexpr std::uint32_t formtypeAVI = MakeFourCC('A', 'V', 'I', ' ');
inline constexpr std::uint32_t listtypeAVIHEADER = MakeFourCC('h', 'd', 'r', 'l');
inline constexpr std::uint32_t listtypeSTREAMHEADER = MakeFourCC('s', 't', 'r', 'l');
inline constexpr std::uint32_t listtypeAVIMOVIE = MakeFourCC('m', 'o', 'v', 'i');
inline constexpr std::uint32_t ckidSTREAMFORMAT = MakeFourCC('s', 't', 'r', 'f');
inline constexpr std::uint32_t ckidSTREAMNAME = MakeFourCC('s', 't', 'r', 'n');
inline constexpr std::uint32_t ckidAVIOLDINDEX = MakeFourCC('i', 'd', 'x', '1');

inline constexpr std::uint32_t AVIF_HASINDEX = 0x10;
inline constexpr std::uint32_t AVIF_ISINTERLEAVED = 0x100;

// Room kept as 'JUNK' in every stream list for an OpenDML super index ('indx': 24 bytes of
// header and 16 per entry, one entry per index chunk), so that files can later continue past
// the first RIFF without moving the headers.
inline constexpr std::uint32_t SuperIndexEntries = 256;
inline constexpr std::uint32_t SuperIndexReserve = 24 + 16 * SuperIndexEntries;
// Room kept as 'JUNK' in the header list for the OpenDML list 'odml' with its 'dmlh'
// (the total frame count of all RIFFs and reserved fields, 248 bytes).
inline constexpr std::uint32_t ExtendedHeaderReserve = 4 + 8 + 248;

// The file's main header ('avih'); the fields it leaves out are written as zero.
struct TAviMainHeader {
    std::uint32_t dwMicroSecPerFrame = 0;
    std::uint32_t dwMaxBytesPerSec = 0;
    std::uint32_t dwFlags = 0;
    std::uint32_t dwTotalFrames = 0;
    std::uint32_t dwStreams = 0;
    std::uint32_t dwSuggestedBufferSize = 0;
    std::uint32_t dwWidth = 0;
    std::uint32_t dwHeight = 0;
};

// The 'avih' chunk.
void WriteMainHeader(TRiffWriter& riff, const TAviMainHeader& header);
// The 'strh' chunk of a stream.
void WriteStreamHeader(TRiffWriter& riff, const TAviStreamInfo& info);

} // namespace vidmora
