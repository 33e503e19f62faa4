// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/avi/avi_file.h"
#include "platform/avi/bitmap_info_header.h"

#include <cstdint>
#include <memory>
#include <string>

class QWidget;

namespace vidmora {

class TVideoCodec;

// The 32-bit code of four characters, the first in the lowest byte.
constexpr std::uint32_t mmioFOURCC(char c0, char c1, char c2, char c3) {
    return MakeFourCC(c0, c1, c2, c3);
}

inline constexpr std::uint32_t ICTYPE_VIDEO = mmioFOURCC('v', 'i', 'd', 'c');
inline constexpr std::uint32_t ICMODE_QUERY = 4;
inline constexpr std::uint32_t ICM_CONFIGURE = 0x500A;
inline constexpr std::uint32_t ICM_ABOUT = 0x500B;
inline constexpr std::uint32_t ICM_COMPRESS_QUERY = 0x4006;
inline constexpr std::intptr_t ICMF_ABOUT_QUERY = 1;
inline constexpr std::intptr_t ICMF_CONFIGURE_QUERY = 1;
inline constexpr std::intptr_t ICERR_OK = 0;
inline constexpr std::intptr_t ICERR_UNSUPPORTED = -1;
inline constexpr std::intptr_t ICERR_BADFORMAT = -2;

// What a compressor tells about itself; 568 bytes, names in UTF-16.
struct ICINFO {
    std::uint32_t dwSize;
    std::uint32_t fccType;
    std::uint32_t fccHandler;
    std::uint32_t dwFlags;
    std::uint32_t dwVersion;
    std::uint32_t dwVersionICM;
    char16_t szName[16];
    char16_t szDescription[128];
    char16_t szDriver[128];
};
static_assert(sizeof(ICINFO) == 568);

// An open compressor.
struct TIcOpen;
using HIC = TIcOpen*;

// Fills Info with the type and FourCC of installed compressor number Index of FccType (the
// rest zeroed); false when there is none.
bool ICInfo(std::uint32_t fccType, std::uint32_t index, ICINFO& info);
// Opens the compressor of FccType and FccHandler; null when there is none or it cannot work.
HIC ICOpen(std::uint32_t fccType, std::uint32_t fccHandler, std::uint32_t mode);
void ICClose(HIC codec);
// Fills at most Size bytes of Info with what Codec tells about itself; the bytes written.
std::uint32_t ICGetInfo(HIC codec, ICINFO* info, std::uint32_t size);
// One message to an open compressor. ICM_ABOUT and ICM_CONFIGURE: First -1 with the query
// flag asks whether there is a dialog, else First is the parent QWidget* of the dialog to show.
// ICM_COMPRESS_QUERY: First is the input's BITMAPINFOHEADER*, Second an output format (0 for
// any). Unknown messages answer ICERR_UNSUPPORTED.
std::intptr_t ICSendMessage(HIC codec, std::uint32_t message, std::intptr_t first,
                            std::intptr_t second);

bool ICQueryAbout(HIC codec);
std::intptr_t ICAbout(HIC codec, QWidget* parent);
bool ICQueryConfigure(HIC codec);
std::intptr_t ICConfigure(HIC codec, QWidget* parent);
std::intptr_t ICCompressQuery(HIC codec, const BITMAPINFOHEADER* input,
                              const BITMAPINFOHEADER* output);

// The text of a UTF-16 field of ICINFO.
std::string IcText(const char16_t* field, std::size_t capacity);

} // namespace vidmora
