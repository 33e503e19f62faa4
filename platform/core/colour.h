// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace vidmora {

// A colour as the recorder's settings hold it: 0x00BBGGRR.
using TColor = std::int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clWhite = 0xFFFFFF;

// The plain RGB value of a colour: the low three bytes (there are no system colours here).
inline constexpr std::uint32_t ColorToRGB(TColor colour) {
    return static_cast<std::uint32_t>(colour) & 0xFFFFFFu;
}
inline constexpr std::uint8_t GetRValue(std::uint32_t rgb) {
    return rgb & 0xFF;
}
inline constexpr std::uint8_t GetGValue(std::uint32_t rgb) {
    return (rgb >> 8) & 0xFF;
}
inline constexpr std::uint8_t GetBValue(std::uint32_t rgb) {
    return (rgb >> 16) & 0xFF;
}

} // namespace vidmora
