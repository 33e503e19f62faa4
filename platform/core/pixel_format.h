#pragma once

namespace vidmora {

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

// Bits per pixel of a format a frame bitmap can hold (8, 16, 24 or 32).
int BitsPerPixel(TPixelFormat format);

} // namespace vidmora
