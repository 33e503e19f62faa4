// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/core/pixel_format.h"

#include <QImage>
#include <cstdint>

namespace vidmora {

// A frame bitmap: Width x Height pixels at 8 (fixed palette), 16 (5-5-5), 24 (blue, green, red)
// or 32 bits (blue, green, red, fourth byte); rows padded to 4 bytes, row 0 at the top.
// pfDevice is the display's depth (32 bits) and pf15bit is stored as pf16bit; the other
// formats cannot be held and are refused with std::invalid_argument.
class TBitmap {
public:
    TBitmap() = default;
    TBitmap(int width, int height, TPixelFormat format = pf32bit);

    int Width() const { return FImage.width(); }
    int Height() const { return FImage.height(); }
    bool Empty() const { return FImage.isNull(); }

    // Resizing keeps the pixel format and the part of the picture that still fits;
    // new pixels are black.
    void SetWidth(int width) { SetSize(width, Height()); }
    void SetHeight(int height) { SetSize(Width(), height); }
    void SetSize(int width, int height);

    TPixelFormat PixelFormat() const { return FFormat; }
    // Converts the pixels in place to the new format.
    void SetPixelFormat(TPixelFormat format);

    std::uint8_t* ScanLine(int row) { return FImage.scanLine(row); }
    const std::uint8_t* ScanLine(int row) const { return FImage.constScanLine(row); }
    int BytesPerLine() const { return static_cast<int>(FImage.bytesPerLine()); }

    // The canvas: draw on it with a QPainter (not possible at 8 bits per pixel).
    QImage& Image() { return FImage; }
    const QImage& Image() const { return FImage; }

    // Becomes a copy of Source: size, format and pixels.
    void Assign(const TBitmap& source) { *this = source; }
    // Takes over a picture; its format must be one of the four that a bitmap holds.
    void SetImage(QImage image);

    // Copies Source's pixels to (X, Y) of this bitmap, converting them to this bitmap's
    // format; what falls outside this bitmap is left out.
    void Draw(int x, int y, const TBitmap& source);

private:
    QImage FImage;
    TPixelFormat FFormat = pf32bit;
};

} // namespace vidmora
