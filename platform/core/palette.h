// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRgb>
#include <QVector>
#include <cstdint>

namespace vidmora {

// The fixed palette of 8-bit frames: a 6x6x6 colour cube followed by 40 greys that lie
// between the cube's six.
const QVector<QRgb>& FixedPalette();

// Palette index nearest to each 18-bit colour (the top 6 bits each of red, green and blue,
// red highest): the 8-bit conversion looks every pixel up here instead of searching.
const std::uint8_t* NearestPaletteIndexTable();

inline int NearestPaletteKey(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return ((red >> 2) << 12) | ((green >> 2) << 6) | (blue >> 2);
}

} // namespace vidmora
