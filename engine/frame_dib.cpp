// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/frame_dib.h"

#include "platform/core/palette.h"
#include "platform/core/pixel_rows.h"

#include <cstring>
#include <utility>

namespace vidmora {

namespace {

int ColourTableEntries(int bitCount) {
    return bitCount <= 8 ? 1 << bitCount : 0;
}

// 32-bit pixels with their fourth byte 255: the X server leaves anything there, and readers
// that take 32-bit frames as BGRA would show the picture transparent.
void CopyOpaque(const std::uint8_t* from, std::uint8_t* to, int width) {
    for (int pixel = 0; pixel < width; ++pixel) {
        std::uint32_t value;
        std::memcpy(&value, from + 4 * pixel, 4);
        value |= 0xFF000000u;
        std::memcpy(to + 4 * pixel, &value, 4);
    }
}

// Rows of Source into Bits, bottom-up, converted to BitCount bits when Convert is given (else
// copied, 32-bit ones made opaque), their padding zeroed (a bitmap's padding bytes are
// undefined).
void CopyRowsBottomUp(const TBitmap& source, std::uint8_t* bits, int bitCount,
                      TRowConverter convert) {
    const std::size_t rowSize = static_cast<std::size_t>(DibRowBytes(source.Width(), bitCount));
    const std::size_t pixelBytes = static_cast<std::size_t>(source.Width()) * bitCount / 8;
    const int height = source.Height();
    for (int row = 0; row < height; ++row) {
        std::uint8_t* target = bits + rowSize * (height - 1 - row);
        const std::uint8_t* from = source.ScanLine(row);
        if (convert)
            convert(from, target, source.Width());
        else if (bitCount == 32)
            CopyOpaque(from, target, source.Width());
        else
            std::memcpy(target, from, pixelBytes);
        std::memset(target + pixelBytes, 0, rowSize - pixelBytes);
    }
}

} // namespace

void FillDibHeader(BITMAPINFOHEADER& header, int width, int height, int bitCount) {
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<std::uint16_t>(bitCount);
    header.biCompression = 0;
    header.biSizeImage = static_cast<std::uint32_t>(DibRowBytes(width, bitCount) * height);
    header.biXPelsPerMeter = 0;
    header.biYPelsPerMeter = 0;
    header.biClrUsed = static_cast<std::uint32_t>(ColourTableEntries(bitCount));
    header.biClrImportant = 0;
}

TFrameDib::TFrameDib(int width, int height, int bitCount)
    : FSize(static_cast<std::int64_t>(sizeof(BITMAPINFOHEADER)) + 4 * ColourTableEntries(bitCount) +
            DibRowBytes(width, bitCount) * height) {
    FBlock.reset(new std::uint8_t[static_cast<std::size_t>(FSize)]);
    FillDibHeader(*Header(), width, height, bitCount);
}

// Until the rows are asked for, the block holds only the header.
TFrameDib::TFrameDib(const TBitmap& rows)
    : FBlock(new std::uint8_t[sizeof(BITMAPINFOHEADER)]),
      FSize(static_cast<std::int64_t>(sizeof(BITMAPINFOHEADER)) +
            DibRowBytes(rows.Width(), 32) * rows.Height()),
      FPendingRows(rows) {
    FillDibHeader(*Header(), rows.Width(), rows.Height(), 32);
}

void TFrameDib::FillRows() const {
    if (FPendingRows.Empty()) return;
    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[static_cast<std::size_t>(FSize)]);
    std::memcpy(block.get(), FBlock.get(), sizeof(BITMAPINFOHEADER));
    CopyRowsBottomUp(FPendingRows, block.get() + sizeof(BITMAPINFOHEADER), 32, nullptr);
    FBlock = std::move(block);
    FPendingRows = TBitmap();
}

const std::uint8_t* TFrameDib::TopRow() const {
    // Read through the const bitmap: the other ScanLine would copy pixels that are shared.
    if (!FPendingRows.Empty()) return std::as_const(FPendingRows).ScanLine(0);
    const BITMAPINFOHEADER& header = *Header();
    return Bits() + DibRowBytes(header.biWidth, header.biBitCount) * (header.biHeight - 1);
}

std::ptrdiff_t TFrameDib::RowStep() const {
    if (!FPendingRows.Empty()) return FPendingRows.BytesPerLine();
    return -DibRowBytes(Header()->biWidth, Header()->biBitCount);
}

std::int64_t TFrameDib::FormatSize() const {
    const BITMAPINFOHEADER& header = *Header();
    return header.biSize +
           (header.biBitCount <= 8 ? 4 * static_cast<std::int64_t>(header.biClrUsed) : 0);
}

TDibHandle BitmapToDib(const TBitmap& bitmap, int bitCount) {
    if (bitmap.Empty()) return nullptr;
    const TPixelFormat format = FramePixelFormat(bitCount);
    // A 32-bit frame is converted row by row straight into the block; another depth goes
    // through a converted copy first.
    TBitmap source = bitmap;
    if (source.PixelFormat() != format && source.PixelFormat() != pf32bit)
        source.SetPixelFormat(pf32bit);
    const bool convertRows = source.PixelFormat() != format;
    if (bitCount == 32 && !convertRows) return std::make_unique<TFrameDib>(source);
    auto dib = std::make_unique<TFrameDib>(bitmap.Width(), bitmap.Height(), bitCount);

    if (bitCount == 8) {
        auto* entries = reinterpret_cast<std::uint8_t*>(dib->Header() + 1);
        const QVector<QRgb>& palette = FixedPalette();
        for (int i = 0; i < 256; ++i) {
            entries[4 * i] = static_cast<std::uint8_t>(qBlue(palette[i]));
            entries[4 * i + 1] = static_cast<std::uint8_t>(qGreen(palette[i]));
            entries[4 * i + 2] = static_cast<std::uint8_t>(qRed(palette[i]));
            entries[4 * i + 3] = 0;
        }
    }
    CopyRowsBottomUp(source, dib->Bits(), bitCount,
                     convertRows ? RowConverterFrom32(bitCount) : nullptr);
    return dib;
}

} // namespace vidmora
