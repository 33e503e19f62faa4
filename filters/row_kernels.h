// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The inner loops of the colour filters, on the bytes of one row. They give the same
// bytes as the filters' formulas, written so that the compiler can vectorise them.

#include <array>
#include <cstdint>

namespace vidmora::kernels {

// Each byte v moves by m = min(255, |Centre - v| x |Value| div 255): up (towards 255) when
// v >= UpFrom, down (towards 0) otherwise, or the other way round with Reverse; the result
// is clamped to 0 .. 255.
struct TScaledStep {
    int Centre;
    int UpFrom;
    bool Reverse;
    int Value;
};
void ScaledStep(std::uint8_t* bytes, int count, const TScaledStep& step);

// Byte i becomes v + Add[i mod 48] - Sub[i mod 48], clamped at each step.
using TPattern = std::array<std::uint8_t, 48>;
void AddSubPattern(std::uint8_t* bytes, int count, const TPattern& add, const TPattern& sub);

// Adds noise draws to Groups groups of three bytes (blue, green, red) with the generator
// seed := seed x 134775813 + 1, draw := (seed x Value) >> 32; colour noise draws red, green,
// blue per group, mono noise one draw per group. Returns the seed after the last draw.
std::uint32_t ColorNoise(std::uint8_t* bytes, int groups, std::uint32_t seed, int value);
std::uint32_t MonoNoise(std::uint8_t* bytes, int groups, std::uint32_t seed, int value);

// Filters on Count pixels of Stride bytes (3 for byte groups, 4 for 32-bit pixels).
void GrayScale(std::uint8_t* pixels, int count, int stride);
void Sepia(std::uint8_t* pixels, int count, int stride);
void Saturation(std::uint8_t* pixels, int count, int stride, int value);

} // namespace vidmora::kernels
