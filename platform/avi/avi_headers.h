// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/avi/avi_file.h"
#include "platform/avi/riff_writer.h"

#include <cstdint>

namespace vidmora {

inline constexpr std::uint32_t ckidRIFF = MakeFourCC('R', 'I', 'F', 'F');
inline constexpr std::uint32_t ckidLIST = MakeFourCC('L', 'I', 'S', 'T');
inline constexpr std::uint32_t formtypeAVI = MakeFourCC('A', 'V', 'I', ' ');
// The form of the RIFFs that continue a file past its first.
inline constexpr std::uint32_t formtypeAVIX = MakeFourCC('A', 'V', 'I', 'X');
inline constexpr std::uint32_t listtypeAVIHEADER = MakeFourCC('h', 'd', 'r', 'l');
inline constexpr std::uint32_t listtypeSTREAMHEADER = MakeFourCC('s', 't', 'r', 'l');
inline constexpr std::uint32_t listtypeAVIMOVIE = MakeFourCC('m', 'o', 'v', 'i');
inline constexpr std::uint32_t ckidSTREAMFORMAT = MakeFourCC('s', 't', 'r', 'f');
inline constexpr std::uint32_t ckidSTREAMNAME = MakeFourCC('s', 't', 'r', 'n');
inline constexpr std::uint32_t ckidAVIOLDINDEX = MakeFourCC('i', 'd', 'x', '1');

inline constexpr std::uint32_t AVIF_HASINDEX = 0x10;
inline constexpr std::uint32_t AVIF_ISINTERLEAVED = 0x100;

// Room kept as 'JUNK' in the header list for the list 'odml' with its 'dmlh' (the total frame
// count of all RIFFs and reserved fields, 248 bytes), written in its place once a file
// continues past its first RIFF.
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
// The list 'odml' with the frame count of all RIFFs, filling the room kept for it.
void WriteExtendedHeader(TRiffWriter& riff, std::uint32_t totalFrames);

} // namespace vidmora
