// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/pixel_format.h"

#include <stdexcept>

namespace vidmora {

namespace {

struct TFrameDepth {
    TPixelFormat Format;
    int Bits;
};

// The depths a frame can have; of the formats sharing a depth, the last is the one held.
constexpr TFrameDepth FrameDepths[] = {{pf8bit, 8},   {pf15bit, 16},  {pf16bit, 16},
                                       {pf24bit, 24}, {pfDevice, 32}, {pf32bit, 32}};

} // namespace

int FrameBits(TPixelFormat format) {
    for (const TFrameDepth& depth : FrameDepths)
        if (depth.Format == format) return depth.Bits;
    return 0;
}

TPixelFormat FramePixelFormat(int bits) {
    TPixelFormat held = pf32bit;
    for (const TFrameDepth& depth : FrameDepths)
        if (depth.Bits == bits) held = depth.Format;
    return held;
}

int BitsPerPixel(TPixelFormat format) {
    const int bits = FrameBits(format);
    if (bits == 0) throw std::invalid_argument("TBitmap: unsupported pixel format");
    return bits;
}

} // namespace vidmora
