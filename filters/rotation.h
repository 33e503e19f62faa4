// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/core/bitmap.h"
#include "platform/core/colour.h"

#include <cstdint>

namespace vidmora {

// Turns Source by Angle degrees (counter-clockwise on the screen) about its centre into
// Dest, which becomes the turned bounding box at the display's depth (32 bits); pixels no
// source pixel lands on take Background. An empty Source leaves Dest as it is.
void RotateBitmap(const TBitmap& source, TBitmap& dest, long double angle, TColor background);

// Mirrors in place: 0 left-to-right, 1 top-to-bottom, 2 both; any other kind does nothing.
void FlipBitmap(TBitmap* bitmap, std::uint8_t kind);

} // namespace vidmora
