// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace vidmora {

enum TPixelFormat {
    pfDevice,
    pf1bit,
    pf4bit,
    pf8bit,
    pf15bit,
    pf16bit,
    pf24bit,
    pf32bit,
    pfCustom
};

// Bits per pixel of a frame of Format (8, 16, 24 or 32; pfDevice and pf32bit are 32 bits,
// pf15bit and pf16bit 16); 0 for a format no frame can have.
int FrameBits(TPixelFormat format);
// The format a frame of Bits (8, 16, 24 or 32) is held in.
TPixelFormat FramePixelFormat(int bits);
// Bits per pixel of a format a frame bitmap can hold; throws std::invalid_argument for others.
int BitsPerPixel(TPixelFormat format);

} // namespace vidmora
