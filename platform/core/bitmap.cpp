// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/bitmap.h"

#include "platform/core/palette.h"
#include "platform/core/pixel_rows.h"
#include "platform/core/rect.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace vidmora {

namespace {

// The format a bitmap of Format holds its pixels in.
TPixelFormat HeldFormat(TPixelFormat format) {
    return FramePixelFormat(BitsPerPixel(format));
}

// The counterpart of FormatOfImage; a format added to one must be added to the other.
QImage::Format ImageFormat(TPixelFormat format) {
    switch (format) {
    case pf8bit:
        return QImage::Format_Indexed8;
    case pf16bit:
        return QImage::Format_RGB555;
    case pf24bit:
        return QImage::Format_BGR888;
    // Callers pass only formats that a bitmap holds, so this case stands for 32 bits.
    default:
        return QImage::Format_RGB32;
    }
}

TPixelFormat FormatOfImage(QImage::Format format) {
    switch (format) {
    case QImage::Format_Indexed8:
        return pf8bit;
    case QImage::Format_RGB555:
        return pf16bit;
    case QImage::Format_BGR888:
        return pf24bit;
    case QImage::Format_RGB32:
        return pf32bit;
    default:
        throw std::invalid_argument("TBitmap: unsupported image format");
    }
}

QImage BlankImage(int width, int height, TPixelFormat format) {
    QImage image(width, height, ImageFormat(format));
    // An indexed image starts without colours, so the table has to be set before its pixels mean
    // anything.
    if (format == pf8bit) image.setColorTable(FixedPalette());
    // Zero bytes throughout (QImage's fill would set the fourth byte of 32-bit pixels).
    std::memset(image.bits(), 0, static_cast<std::size_t>(image.sizeInBytes()));
    return image;
}

QImage Converted(const QImage& image, TPixelFormat format) {
    // From 32 bits our own row loops are quicker than Qt's general conversions.
    if (image.format() == QImage::Format_RGB32) {
        QImage result(image.width(), image.height(), ImageFormat(format));
        if (format == pf8bit) result.setColorTable(FixedPalette());
        // The row routine is chosen once for the image. Rows are addressed through their scan
        // lines because source and result differ in row length and padding.
        const TRowConverter convert = RowConverterFrom32(BitsPerPixel(format));
        for (int row = 0; row < image.height(); ++row)
            convert(image.constScanLine(row), result.scanLine(row), image.width());
        return result;
    }
    // Going through 32 bits leaves the choice of palette entries to our row loop, which works with
    // the fixed palette. The inner call takes the branch above, so this recurses only once.
    if (format == pf8bit) return Converted(image.convertToFormat(QImage::Format_RGB32), format);
    return image.convertToFormat(ImageFormat(format));
}

} // namespace

// FImage is initialised before FFormat, so it cannot use that member and works out the held format
// itself.
TBitmap::TBitmap(int width, int height, TPixelFormat format)
    : FImage(BlankImage(width, height, HeldFormat(format))), FFormat(HeldFormat(format)) {}

void TBitmap::SetSize(int width, int height) {
    if (width == Width() && height == Height()) return;
    // A size of zero or less empties the bitmap but keeps FFormat, so a later SetSize returns to
    // the same pixel format.
    if (width <= 0 || height <= 0) {
        FImage = QImage();
        return;
    }
    // The new bitmap starts zeroed and Draw copies the part both sizes share, which leaves added
    // pixels black. The old pixels must stay in place until that is done.
    TBitmap resized(width, height, FFormat);
    if (!Empty()) resized.Draw(0, 0, *this);
    *this = std::move(resized);
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
    format = HeldFormat(format);
    if (format == FFormat) return;
    FFormat = format;
    // An empty bitmap only notes the format, which the next SetSize then uses.
    if (!FImage.isNull()) FImage = Converted(FImage, format);
}

void TBitmap::SetImage(QImage image) {
    // Must run before the image is moved from. It also throws for a format that cannot be held,
    // while the bitmap is still unchanged.
    FFormat = FormatOfImage(image.format());
    FImage = std::move(image);
}

void TBitmap::Draw(int x, int y, const TBitmap& source) {
    if (Empty() || source.Empty()) return;
    // The part of the source that lands inside this bitmap. A source 10 pixels wide drawn at x =
    // -3 on a bitmap 8 wide gives Left 0 and Width 7, and copying starts at source pixel 0 - (-3)
    // = 3.
    const TRect target =
        Intersect(TRect{x, y, source.Width(), source.Height()}, TRect{0, 0, Width(), Height()});
    if (target.IsEmpty()) return;

    // Declared outside the branch because the pointer below may refer to it until the last row is
    // copied.
    QImage convertedCopy;
    const QImage* pixels = &source.FImage;
    if (source.FFormat != FFormat) {
        convertedCopy = Converted(source.FImage, FFormat);
        pixels = &convertedCopy;
    }
    const int bytesPerPixel = BitsPerPixel(FFormat) / 8;
    const std::size_t rowBytes = static_cast<std::size_t>(target.Width) * bytesPerPixel;
    for (int row = 0; row < target.Height; ++row) {
        const std::uint8_t* from =
            pixels->constScanLine(target.Top - y + row) + (target.Left - x) * bytesPerPixel;
        std::memcpy(FImage.scanLine(target.Top + row) + target.Left * bytesPerPixel, from,
                    rowBytes);
    }
}

} // namespace vidmora
