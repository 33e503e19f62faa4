// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace vidmora {

// The header of a device-independent bitmap, as video stream formats and frame DIBs carry it.
#pragma pack(push, 1)
struct BITMAPINFOHEADER {
    std::uint32_t biSize;
    std::int32_t biWidth;
    std::int32_t biHeight;
    std::uint16_t biPlanes;
    std::uint16_t biBitCount;
    std::uint32_t biCompression;
    std::uint32_t biSizeImage;
    std::int32_t biXPelsPerMeter;
    std::int32_t biYPelsPerMeter;
    std::uint32_t biClrUsed;
    std::uint32_t biClrImportant;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPINFOHEADER) == 40);

// Bytes of one row of Width pixels at BitCount bits, padded to 32 bits.
constexpr std::int64_t DibRowBytes(int width, int bitCount) {
    return ((static_cast<std::int64_t>(width) * bitCount + 31) / 32) * 4;
}

} // namespace vidmora
