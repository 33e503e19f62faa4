// SPDX-License-Identifier: GPL-3.0-or-later
#include "filters/colour_filters.h"

#include "filters/row_kernels.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>

namespace vidmora {

namespace {

std::atomic<std::uint32_t> noiseSeed{0};

// Number of whole three-byte groups a row is read as.
int ByteGroupCount(const TBitmap& bitmap) {
    const int width = bitmap.Width();
    int groups = width;
    switch (bitmap.PixelFormat()) {
    case pf8bit:
        groups = width - 2 * (width / 3);
        break;
    case pf16bit:
        groups = width - width / 3;
        break;
    case pf32bit:
        groups = width + width / 3;
        break;
    default:
        break;
    }
    return std::min(groups, bitmap.BytesPerLine() / 3);
}

// Calls Visit(row bytes, count, stride) for every row, top to bottom: whole pixels of 4 bytes
// on 32-bit frames when PixelWalk is set, groups of 3 bytes otherwise.
template <class Visit> void ForEachRow(TBitmap& bitmap, bool pixelWalk, Visit visit) {
    const bool pixels = pixelWalk && bitmap.PixelFormat() == pf32bit;
    const int count = pixels ? bitmap.Width() : ByteGroupCount(bitmap);
    const int stride = pixels ? 4 : 3;
    for (int row = 0; row < bitmap.Height(); ++row)
        visit(bitmap.ScanLine(row), count, stride);
}

void ApplyScaledStep(TBitmap& bitmap, const kernels::TScaledStep& step) {
    ForEachRow(bitmap, false, [&](std::uint8_t* bytes, int groups, int) {
        kernels::ScaledStep(bytes, 3 * groups, step);
    });
}

template <class Kernel> void ApplyNoise(TBitmap& bitmap, int value, Kernel kernel) {
    std::uint32_t seed = noiseSeed.load(std::memory_order_relaxed);
    ForEachRow(bitmap, false, [&](std::uint8_t* bytes, int groups, int) {
        seed = kernel(bytes, groups, seed, value);
    });
    noiseSeed.store(seed, std::memory_order_relaxed);
}

} // namespace

void ApplyBrightness(TBitmap& bitmap, int value) {
    ApplyScaledStep(bitmap, {255, 0, value < 0, value});
}

void ApplyDarkness(TBitmap& bitmap, int value) {
    ApplyScaledStep(bitmap, {0, 0, value > 0, value});
}

void ApplyContrast(TBitmap& bitmap, int value) {
    // The pivot is 127: a positive value moves the bytes above it up and the others down.
    ApplyScaledStep(bitmap, {127, 128, value < 0, value});
}

void ApplySaturation(TBitmap& bitmap, int value) {
    ForEachRow(bitmap, true, [value](std::uint8_t* bytes, int count, int stride) {
        kernels::Saturation(bytes, count, stride, value);
    });
}

void ApplyColorNoise(TBitmap& bitmap, int value) {
    ApplyNoise(bitmap, value, kernels::ColorNoise);
}

void ApplyMonoNoise(TBitmap& bitmap, int value) {
    ApplyNoise(bitmap, value, kernels::MonoNoise);
}

void ApplyPosterize(TBitmap& bitmap, int value) {
    // A level of 0 would divide by zero: such a frame is left as it is.
    if (value == 0) return;
    std::array<std::uint8_t, 256> table{};
    for (int v = 0; v < 256; ++v)
        table[v] = ClampByte(value *
                             static_cast<int>(std::nearbyint(static_cast<long double>(v) / value)));
    ForEachRow(bitmap, false, [&table](std::uint8_t* bytes, int groups, int) {
        for (int i = 0; i < 3 * groups; ++i)
            bytes[i] = table[bytes[i]];
    });
}

void ApplyColorAdjust(TBitmap& bitmap, int red, int green, int blue) {
    // Per byte position: the offset of its channel, as an amount to add and one to take off.
    const bool pixels = bitmap.PixelFormat() == pf32bit;
    const int stride = pixels ? 4 : 3;
    const int offsets[4] = {blue, green, red, 0};
    kernels::TPattern add{}, sub{};
    for (std::size_t i = 0; i < add.size(); ++i) {
        const int offset = offsets[i % stride];
        add[i] = static_cast<std::uint8_t>(std::clamp(offset, 0, 255));
        sub[i] = static_cast<std::uint8_t>(std::clamp(-static_cast<long long>(offset), 0LL, 255LL));
    }
    ForEachRow(bitmap, true, [&](std::uint8_t* bytes, int count, int rowStride) {
        kernels::AddSubPattern(bytes, count * rowStride, add, sub);
    });
}

void ApplyGrayScale(TBitmap& bitmap) {
    ForEachRow(bitmap, true, kernels::GrayScale);
}

void ApplySepia(TBitmap& bitmap) {
    ForEachRow(bitmap, true, kernels::Sepia);
}

bool CanFilterFrame(const TBitmap* bitmap) {
    if (!bitmap) return false;
    return !(bitmap->Width() == 1280 &&
             (bitmap->PixelFormat() == pf8bit || bitmap->PixelFormat() == pf16bit));
}

std::uint32_t NoiseSeed() {
    return noiseSeed.load(std::memory_order_relaxed);
}

} // namespace vidmora
