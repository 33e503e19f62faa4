// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/pixel_rows.h"

#include "platform/core/palette.h"

#include <cstring>

namespace vidmora {

// Also built for AVX2, whose byte shuffles pack the pixels several times quicker than the
// baseline instructions; the processor picks the build it can run when the program loads.
__attribute__((target_clones("avx2", "default"))) void Row32To24(const std::uint8_t* in,
                                                                 std::uint8_t* out, int width) {
    for (int x = 0; x < width; ++x) {
        out[3 * x] = in[4 * x];
        out[3 * x + 1] = in[4 * x + 1];
        out[3 * x + 2] = in[4 * x + 2];
    }
}

void Row32To16(const std::uint8_t* in, std::uint8_t* out, int width) {
    for (int x = 0; x < width; ++x) {
        const std::uint16_t pixel = static_cast<std::uint16_t>(
            ((in[4 * x + 2] >> 3) << 10) | ((in[4 * x + 1] >> 3) << 5) | (in[4 * x] >> 3));
        std::memcpy(out + 2 * x, &pixel, 2);
    }
}

void Row32To8(const std::uint8_t* in, std::uint8_t* out, int width) {
    const std::uint8_t* table = NearestPaletteIndexTable();
    for (int x = 0; x < width; ++x)
        out[x] = table[NearestPaletteKey(in[4 * x + 2], in[4 * x + 1], in[4 * x])];
}

TRowConverter RowConverterFrom32(int bitCount) {
    switch (bitCount) {
    case 8:
        return Row32To8;
    case 16:
        return Row32To16;
    default:
        return Row32To24;
    }
}

} // namespace vidmora
