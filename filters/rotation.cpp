// SPDX-License-Identifier: GPL-3.0-or-later
#include "filters/rotation.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <utility>

namespace vidmora {

namespace {

// Round to nearest, ties to even, of A x C - B x S as the extended-precision sum gives it.
// The double sum decides unless it lies near a half, where the extended one is taken.
long long RoundProductSum(long long a, double c, long long b, double s) {
    const double sum = static_cast<double>(a) * c - static_cast<double>(b) * s;
    const double fraction = sum - std::floor(sum);
    if (std::fabs(fraction - 0.5) > 1e-6) return std::llrint(sum);
    return std::llrint(static_cast<long double>(a) * c - static_cast<long double>(b) * s);
}

long long Round(long double value) {
    return std::llrint(value);
}

// The whole number a sine or cosine stands for when its products with coordinates up to
// Limit stay within a quarter of it (quarter turns: sin 90 is 1, cos 90 about 6e-17), so
// that every rounded sum of them is that of whole numbers; nothing otherwise.
std::optional<int> WholeFactor(double factor, long long limit) {
    for (int whole : {-1, 0, 1})
        if (std::fabs(factor - whole) * static_cast<double>(limit) < 0.25) return whole;
    return std::nullopt;
}

} // namespace

void RotateBitmap(const TBitmap& source, TBitmap& dest, long double angle, TColor background) {
    if (source.Empty()) return;
    const std::uint32_t rgb = ColorToRGB(background);

    TBitmap pixels(source);
    pixels.SetPixelFormat(pf32bit);
    const int width = pixels.Width();
    const int height = pixels.Height();
    const std::uint8_t* sourceBits = std::as_const(pixels).ScanLine(0);
    const std::ptrdiff_t sourceRowBytes = pixels.BytesPerLine();

    const double theta = static_cast<double>(angle * std::numbers::pi_v<long double> / 180);
    const double s = static_cast<double>(std::sin(static_cast<long double>(theta)));
    const double c = static_cast<double>(std::cos(static_cast<long double>(theta)));
    const int newWidth = static_cast<int>(std::llabs(Round(static_cast<long double>(height) * s)) +
                                          std::llabs(Round(static_cast<long double>(width) * c)));
    const int newHeight = static_cast<int>(std::llabs(Round(static_cast<long double>(width) * s)) +
                                           std::llabs(Round(static_cast<long double>(height) * c)));
    const int cx = width / 2;
    const int cy = height / 2;

    // Coordinates are doubled so that pixel centres are odd numbers.
    const long long limit = 4LL * (std::max({width, height, newWidth, newHeight}) + 1);
    const std::optional<int> wholeSine = WholeFactor(s, limit);
    const std::optional<int> wholeCosine = WholeFactor(c, limit);
    const bool quarterTurn = wholeSine && wholeCosine;

    // Every result pixel is worked out on its own; walking the result in tiles keeps the
    // source pixels they read (a column of the source for a quarter turn) in the cache.
    constexpr int Tile = 64;
    TBitmap turned(newWidth, newHeight, pf32bit);
    for (int tileTop = 0; tileTop < newHeight; tileTop += Tile)
        for (int tileLeft = 0; tileLeft < newWidth; tileLeft += Tile)
            for (int y = tileTop; y < std::min(tileTop + Tile, newHeight); ++y) {
                std::uint8_t* out = turned.ScanLine(y);
                const long long yy = 2LL * (y - (newHeight - height) / 2 - cy) + 1;
                for (int x = tileLeft; x < std::min(tileLeft + Tile, newWidth); ++x) {
                    const long long xx = 2LL * (x - (newWidth - width) / 2 - cx) + 1;
                    const long long u = quarterTurn ? xx * *wholeCosine - yy * *wholeSine
                                                    : RoundProductSum(xx, c, yy, s);
                    const long long v = quarterTurn ? xx * *wholeSine + yy * *wholeCosine
                                                    : RoundProductSum(xx, s, -yy, c);
                    const long long sx = (u - 1) / 2 + cx;
                    const long long sy = (v - 1) / 2 + cy;
                    std::uint8_t* target = out + 4 * x;
                    if (sx >= 0 && sx < width && sy >= 0 && sy < height) {
                        const std::uint8_t* from = sourceBits + sy * sourceRowBytes + 4 * sx;
                        target[0] = from[0];
                        target[1] = from[1];
                        target[2] = from[2];
                    } else {
                        target[0] = GetBValue(rgb);
                        target[1] = GetGValue(rgb);
                        target[2] = GetRValue(rgb);
                    }
                }
            }
    dest = std::move(turned);
}

void FlipBitmap(TBitmap* bitmap, std::uint8_t kind) {
    if (!bitmap || bitmap->Empty() || kind > 2) return;
    const int width = bitmap->Width();
    const int height = bitmap->Height();
    const int bytesPerPixel = BitsPerPixel(bitmap->PixelFormat()) / 8;

    if (kind == 0 || kind == 2) {
        for (int row = 0; row < height; ++row) {
            std::uint8_t* line = bitmap->ScanLine(row);
            for (int left = 0, right = width - 1; left < right; ++left, --right)
                std::swap_ranges(line + left * bytesPerPixel, line + (left + 1) * bytesPerPixel,
                                 line + right * bytesPerPixel);
        }
    }
    if (kind == 1 || kind == 2) {
        const int rowBytes = width * bytesPerPixel;
        for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(bitmap->ScanLine(top), bitmap->ScanLine(top) + rowBytes,
                             bitmap->ScanLine(bottom));
    }
}

} // namespace vidmora
