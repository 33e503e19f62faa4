// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/palette.h"

#include <array>
#include <vector>

namespace vidmora {

namespace {

// Builds the 256-colour palette and the table that maps colours back to it, each once at first use
// and kept until the process ends. Indices 0 to 215 are the cube, with red counting 36, green 6
// and blue 1; indices 216 to 255 are the greys in the order GreyLevels gives them. MakePalette and
// NearestIndex both depend on this layout, so they must change together.
constexpr int CubeStep = 51;
constexpr int CubeSize = 216;

// Eight greys divide each gap between two cube levels into ninths, and adding 4 rounds to the
// nearest. The first gap gives 6 for step 1 (55 / 9) and 45 for step 8 (412 / 9); the second
// starts at 57.
std::vector<int> GreyLevels() {
    std::vector<int> levels;
    for (int gap = 0; gap < 5; ++gap)
        for (int step = 1; step <= 8; ++step)
            levels.push_back(gap * CubeStep + (CubeStep * step + 4) / 9);
    return levels;
}

QVector<QRgb> MakePalette() {
    QVector<QRgb> palette;
    for (int red = 0; red < 6; ++red)
        for (int green = 0; green < 6; ++green)
            for (int blue = 0; blue < 6; ++blue)
                palette.push_back(qRgb(red * CubeStep, green * CubeStep, blue * CubeStep));
    for (int level : GreyLevels())
        palette.push_back(qRgb(level, level, level));
    return palette;
}

// The square root is left out, as comparing squares gives the same order.
int SquaredDistance(int red, int green, int blue, int r, int g, int b) {
    return (red - r) * (red - r) + (green - g) * (green - g) + (blue - b) * (blue - b);
}

// The nearest colour is the cube's nearest (each channel rounded to its nearest level)
// unless one of the greys lies closer.
std::uint8_t NearestIndex(int red, int green, int blue, const std::vector<int>& greys) {
    // Half a step is added to round: 130 gives 155 / 51 = 3, the level 153. Even 255 gives 5, so
    // the index stays inside the cube.
    const int r = (red + CubeStep / 2) / CubeStep;
    const int g = (green + CubeStep / 2) / CubeStep;
    const int b = (blue + CubeStep / 2) / CubeStep;
    int best = r * 36 + g * 6 + b;
    int bestDistance = SquaredDistance(red, green, blue, r * CubeStep, g * CubeStep, b * CubeStep);
    for (std::size_t i = 0; i < greys.size(); ++i) {
        const int distance = SquaredDistance(red, green, blue, greys[i], greys[i], greys[i]);
        // On a tie the cube colour, or the earlier grey, is kept.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = CubeSize + static_cast<int>(i);
        }
    }
    return static_cast<std::uint8_t>(best);
}

std::vector<std::uint8_t> MakeLookup() {
    const std::vector<int> greys = GreyLevels();
    std::vector<std::uint8_t> table(1 << 18);
    for (int key = 0; key < (1 << 18); ++key) {
        // The middle of the 4x4x4 block of colours that share this key.
        const int red = ((key >> 12) & 63) * 4 + 2;
        const int green = ((key >> 6) & 63) * 4 + 2;
        const int blue = (key & 63) * 4 + 2;
        // The key must be split as NearestPaletteKey packs it. The last key stands for 254, 254,
        // 254, which lies nearer to the cube's white than to the top grey 249, so white keeps
        // index 215.
        table[key] = NearestIndex(red, green, blue, greys);
    }
    return table;
}

} // namespace

const QVector<QRgb>& FixedPalette() {
    static const QVector<QRgb> palette = MakePalette();
    return palette;
}

const std::uint8_t* NearestPaletteIndexTable() {
    // The vector is never changed after it is made, so the pointer stays valid.
    static const std::vector<std::uint8_t> table = MakeLookup();
    return table.data();
}

} // namespace vidmora
