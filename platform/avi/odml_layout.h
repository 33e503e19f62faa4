// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/avi/avi_file.h"

#include <cstdint>

namespace vidmora {

// What the OpenDML indexes are made of, for the writer and the reader alike.
inline constexpr std::uint32_t ckidAVISUPERINDEX = MakeFourCC('i', 'n', 'd', 'x');
inline constexpr std::uint8_t AVI_INDEX_OF_INDEXES = 0x00;
inline constexpr std::uint8_t AVI_INDEX_OF_CHUNKS = 0x01;
// Set in a standard index entry's size for a chunk that is not a key frame.
inline constexpr std::uint32_t AVISTDINDEX_DELTAFRAME = 0x80000000u;

} // namespace vidmora
