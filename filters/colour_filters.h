// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/core/bitmap.h"

#include <cstdint>

namespace vidmora {

// In-place colour filters on a frame bitmap of 8, 16, 24 or 32 bits per pixel.
//
// Most filters read each row as groups of three bytes (blue, green, red) whatever the pixel
// format, so 8- and 16-bit frames are changed byte by byte and on 32-bit frames the groups
// run across the fourth byte of each pixel; saturation, colour adjust, grey scale and sepia
// take whole pixels on 32-bit frames and leave the fourth byte alone.

inline constexpr std::uint8_t ClampByte(int value) {
    return value > 255 ? 255 : value < 0 ? 0 : static_cast<std::uint8_t>(value);
}

// Round(0.3 R + 0.59 G + 0.11 B) in extended precision, ties to even.
int Luminance(int red, int green, int blue);

void ApplyBrightness(TBitmap& bitmap, int value);
void ApplyDarkness(TBitmap& bitmap, int value);
void ApplyContrast(TBitmap& bitmap, int value);
void ApplySaturation(TBitmap& bitmap, int value);
void ApplyColorNoise(TBitmap& bitmap, int value);
void ApplyMonoNoise(TBitmap& bitmap, int value);
void ApplyPosterize(TBitmap& bitmap, int value);
void ApplyColorAdjust(TBitmap& bitmap, int red, int green, int blue);
void ApplyGrayScale(TBitmap& bitmap);
void ApplySepia(TBitmap& bitmap);

// False for no bitmap and for 8- and 16-bit frames exactly 1280 pixels wide.
bool CanFilterFrame(const TBitmap* bitmap);

// The noise generator's state: one for the process, starting at 0 and never reseeded.
std::uint32_t NoiseSeed();

} // namespace vidmora
