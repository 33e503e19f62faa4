// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace vidmora {

// One row of Width 32-bit pixels (blue, green, red, fourth byte) at a smaller depth:
// 24 bits (blue, green, red), 16 bits (5-5-5, red highest) or 8 bits (the index of the
// nearest colour of the fixed palette).
void Row32To24(const std::uint8_t* in, std::uint8_t* out, int width);
void Row32To16(const std::uint8_t* in, std::uint8_t* out, int width);
void Row32To8(const std::uint8_t* in, std::uint8_t* out, int width);

// The converter for a depth of 8, 16 or 24 bits.
using TRowConverter = void (*)(const std::uint8_t*, std::uint8_t*, int);
TRowConverter RowConverterFrom32(int bitCount);

} // namespace vidmora
