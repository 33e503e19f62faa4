#include "engine/frame_dib.h"

#include "platform/core/palette.h"
#include "platform/core/pixel_rows.h"

#include <cstring>
#include <utility>

namespace vidmora {

namespace {

int ColourTableEntries(int bitCount) { return bitCount <= 8 ? 1 << bitCount : 0; }

TPixelFormat FormatOfBits(int bitCount) {
    switch (bitCount) {
    case 8:
        return pf8bit;
    case 16:
        return pf16bit;
    case 24:
        return pf24bit;
    default:
        return pf32bit;
    }
}

} // namespace

std::int64_t DibRowSize(int width, int bitCount) {
    return ((static_cast<std::int64_t>(width) * bitCount + 31) / 32) * 4;
}

void FillDibHeader(BITMAPINFOHEADER& header, int width, int height, int bitCount) {
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<std::uint16_t>(bitCount);
    header.biCompression = 0;
    header.biSizeImage = static_cast<std::uint32_t>(DibRowSize(width, bitCount) * height);
    header.biXPelsPerMeter = 0;
    header.biYPelsPerMeter = 0;
    header.biClrUsed = static_cast<std::uint32_t>(ColourTableEntries(bitCount));
    header.biClrImportant = 0;
}

TFrameDib::TFrameDib(int width, int height, int bitCount)
    : FSize(static_cast<std::int64_t>(sizeof(BITMAPINFOHEADER)) + 4 * ColourTableEntries(bitCount) +
            DibRowSize(width, bitCount) * height) {
    FBlock.reset(new std::uint8_t[static_cast<std::size_t>(FSize)]);
    FillDibHeader(*Header(), width, height, bitCount);
}

std::int64_t TFrameDib::FormatSize() const {
    const BITMAPINFOHEADER& header = *Header();
    return header.biSize + (header.biBitCount <= 8 ? 4 * static_cast<std::int64_t>(header.biClrUsed) : 0);
}

TDibHandle BitmapToDib(const TBitmap& bitmap, int bitCount) {
    if (bitmap.Empty()) return nullptr;
    const TPixelFormat format = FormatOfBits(bitCount);
    // A 32-bit frame is converted row by row straight into the block; another depth goes
    // through a converted copy first.
    TBitmap source = bitmap;
    if (source.PixelFormat() != format && source.PixelFormat() != pf32bit) source.SetPixelFormat(pf32bit);
    const bool convertRows = source.PixelFormat() != format;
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
    // Rows bottom-up, their padding zeroed (a bitmap's padding bytes are undefined).
    const std::size_t rowSize = static_cast<std::size_t>(DibRowSize(bitmap.Width(), bitCount));
    const std::size_t pixelBytes = static_cast<std::size_t>(bitmap.Width()) * bitCount / 8;
    const TRowConverter convert = convertRows ? RowConverterFrom32(bitCount) : nullptr;
    const int height = bitmap.Height();
    std::uint8_t* bits = dib->Bits();
    for (int row = 0; row < height; ++row) {
        std::uint8_t* target = bits + rowSize * (height - 1 - row);
        const std::uint8_t* from = std::as_const(source).ScanLine(row);
        if (convert)
            convert(from, target, bitmap.Width());
        else
            std::memcpy(target, from, pixelBytes);
        std::memset(target + pixelBytes, 0, rowSize - pixelBytes);
    }
    return dib;
}

} // namespace vidmora
