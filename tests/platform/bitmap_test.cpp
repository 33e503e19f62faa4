// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/bitmap.h"
#include "platform/core/palette.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPainter>

#include <vector>

using namespace vidmora;

namespace {

// Checks the bitmap class at the level of its bytes: row layout, conversion between depths,
// resizing, clipped drawing and painting with Qt. The tests set up pixels in a 32-bit bitmap,
// where a pixel is stored as blue, green, red and a spare byte, let the bitmap change, and then
// read the scan lines back. The two pixel helpers take and return colours as red, green, blue, and
// work only while the bitmap has 32 bits a pixel; after a conversion to another depth the tests
// look at the raw row instead.
void SetPixel32(TBitmap& bitmap, int x, int y, std::uint8_t red, std::uint8_t green,
                std::uint8_t blue) {
    std::uint8_t* p = bitmap.ScanLine(y) + 4 * x;
    p[0] = blue, p[1] = green, p[2] = red, p[3] = 0;
}

std::vector<int> Pixel32(const TBitmap& bitmap, int x, int y) {
    const std::uint8_t* p = bitmap.ScanLine(y) + 4 * x;
    return {p[2], p[1], p[0]};
}

} // namespace

TEST(Bitmap, RowsArePaddedToFourBytes) {
    struct Case {
        TPixelFormat format;
        int width, bytesPerLine, bits;
    };
    // The widths are chosen so that most rows need padding: 301 pixels at 24 bits are 903 bytes,
    // padded to 904. Both 15 and 16 bits take two bytes a pixel, and the device format counts as
    // 32 bits.
    for (const Case& c : std::vector<Case>{{pf8bit, 7, 8, 8},
                                           {pf16bit, 3, 8, 16},
                                           {pf15bit, 3, 8, 16},
                                           {pf24bit, 5, 16, 24},
                                           {pf24bit, 301, 904, 24},
                                           {pf32bit, 3, 12, 32},
                                           {pfDevice, 3, 12, 32}}) {
        const TBitmap bitmap(c.width, 2, c.format);
        EXPECT_EQ(bitmap.BytesPerLine(), c.bytesPerLine) << c.width << " wide, format " << c.format;
        EXPECT_EQ(BitsPerPixel(bitmap.PixelFormat()), c.bits);
        // The distance is positive, so row 1 lies after row 0 in memory: rows run top down.
        EXPECT_EQ(bitmap.ScanLine(1) - bitmap.ScanLine(0), c.bytesPerLine);
    }
    EXPECT_THROW(TBitmap(2, 2, pf4bit), std::invalid_argument);
}

TEST(Bitmap, ConvertsBetweenDepthsInPlace) {
    TBitmap bitmap(2, 1, pf32bit);
    SetPixel32(bitmap, 0, 0, 255, 0, 0);
    SetPixel32(bitmap, 1, 0, 0x12, 0x34, 0x56);

    // Each conversion starts from a copy, so the 24-bit and 16-bit results both come from the same
    // 32-bit pixels.
    TBitmap bits24 = bitmap;
    bits24.SetPixelFormat(pf24bit);
    EXPECT_EQ((std::vector<int>(bits24.ScanLine(0), bits24.ScanLine(0) + 6)),
              (std::vector<int>{0, 0, 255, 0x56, 0x34, 0x12}));

    TBitmap bits16 = bitmap;
    bits16.SetPixelFormat(pf16bit);
    const auto* words = reinterpret_cast<const std::uint16_t*>(bits16.ScanLine(0));
    EXPECT_EQ(words[0], 0x7C00); // 5-5-5, red highest
    // Each channel loses its low three bits: 0x12, 0x34 and 0x56 become 2, 6 and 10, which pack to
    // 0x08CA.
    EXPECT_EQ(words[1], ((0x12 >> 3) << 10) | ((0x34 >> 3) << 5) | (0x56 >> 3));

    // Going from 24 bits back to 32 loses nothing, so the second pixel must return exactly.
    bits24.SetPixelFormat(pf32bit);
    EXPECT_EQ(Pixel32(bits24, 1, 0), (std::vector<int>{0x12, 0x34, 0x56}));

    // Rows short and long, converted in wide steps and the pixels left over.
    for (int width : {1, 3, 5, 8, 15, 16, 17, 31, 33, 64, 1921}) {
        TBitmap row(width, 1, pf32bit);
        std::vector<int> expected;
        for (int x = 0; x < width; ++x) {
            // Values wrap at 256, and the three channels climb at different steps, so swapped
            // channels or a pixel taken from the wrong place change the result.
            const auto channel = [x](int step, int offset) {
                return static_cast<std::uint8_t>(step * x + offset);
            };
            const std::uint8_t red = channel(3, 1), green = channel(7, 2), blue = channel(11, 3);
            SetPixel32(row, x, 0, red, green, blue);
            // The conversion has to drop this byte; if it leaked into the output, the comparison
            // with the expected triples would fail.
            row.ScanLine(0)[4 * x + 3] = 0xEE; // what the server leaves in the fourth byte
            expected.insert(expected.end(), {blue, green, red});
        }
        row.SetPixelFormat(pf24bit);
        EXPECT_EQ(std::vector<int>(row.ScanLine(0), row.ScanLine(0) + 3 * width), expected)
            << width << " wide";
    }
}

TEST(Bitmap, EightBitsMapToTheNearestColourOfTheFixedPalette) {
    const QVector<QRgb>& palette = FixedPalette();
    // The loops below use the palette index as the pixel value, which fits a byte only up to 256
    // entries.
    ASSERT_EQ(palette.size(), 256);

    // Every colour of the palette maps onto itself (so converting again changes nothing), and a
    // colour between maps to a neighbour.
    TBitmap bitmap(palette.size() + 1, 1, pf32bit);
    for (int i = 0; i < palette.size(); ++i)
        SetPixel32(bitmap, i, 0, qRed(palette[i]), qGreen(palette[i]), qBlue(palette[i]));
    // One pixel past the palette holds a colour that is not an entry; the last check expects it as
    // 255, 0, 51.
    SetPixel32(bitmap, palette.size(), 0, 250, 5, 60);
    bitmap.SetPixelFormat(pf8bit);
    ASSERT_EQ(bitmap.PixelFormat(), pf8bit);
    // Comparing indexes and not colours also means that no colour may occur twice in the palette.
    for (int i = 0; i < palette.size(); ++i)
        EXPECT_EQ(bitmap.ScanLine(0)[i], i); // the greys too

    bitmap.SetPixelFormat(pf32bit);
    for (int i = 0; i < palette.size(); ++i)
        EXPECT_EQ(Pixel32(bitmap, i, 0),
                  (std::vector<int>{qRed(palette[i]), qGreen(palette[i]), qBlue(palette[i])}));
    EXPECT_EQ(Pixel32(bitmap, palette.size(), 0), (std::vector<int>{255, 0, 51}));
}

TEST(Bitmap, ResizeKeepsTheTopLeftAndDrawClipsAndConverts) {
    TBitmap bitmap(2, 2, pf32bit);
    SetPixel32(bitmap, 1, 1, 10, 20, 30);
    bitmap.SetSize(3, 3);
    EXPECT_EQ(Pixel32(bitmap, 1, 1), (std::vector<int>{10, 20, 30}));
    // Pixels gained by growing must be black, not leftover memory.
    EXPECT_EQ(Pixel32(bitmap, 2, 2), (std::vector<int>{0, 0, 0}));

    TBitmap small(2, 2, pf32bit);
    SetPixel32(small, 0, 0, 1, 2, 3);
    SetPixel32(small, 1, 1, 4, 5, 6);
    // The source now has another depth than the target, so both draws below must convert as well
    // as clip.
    small.SetPixelFormat(pf24bit);
    bitmap.Draw(2, 2, small); // only small's (0, 0) lands inside
    EXPECT_EQ(Pixel32(bitmap, 2, 2), (std::vector<int>{1, 2, 3}));
    bitmap.Draw(-1, -1, small); // only small's (1, 1) lands inside
    EXPECT_EQ(Pixel32(bitmap, 0, 0), (std::vector<int>{4, 5, 6}));
    // Neither draw covers this pixel, so it still holds its colour from before the resize.
    EXPECT_EQ(Pixel32(bitmap, 1, 1), (std::vector<int>{10, 20, 30}));
}

TEST(Bitmap, CanvasDrawsTextIntoThePixels) {
    // Text needs the font database of a GUI application; no screen is needed for it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt keeps referring to argc and argv for as long as the application lives, and a process may
    // have only one application, so all of these are static.
    static int argc = 1;
    static char name[] = "bitmap_test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);

    TBitmap bitmap(200, 40, pf32bit);
    {
        // The painter must be gone before the pixels are read, hence the inner block.
        QPainter painter(&bitmap.Image());
        painter.setPen(Qt::white);
        painter.drawText(QPoint(10, 25), QStringLiteral("2026-12-14-06-00-00"));
    }
    int lit = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
            lit += Pixel32(bitmap, x, y)[0] > 128;
    // The limit is low because the number of lit pixels depends on the font found; it only tells
    // text from an empty bitmap.
    EXPECT_GT(lit, 50);
    EXPECT_EQ(Pixel32(bitmap, 199, 39), (std::vector<int>{0, 0, 0}));
    // Painting through the image must leave the bitmap's own format as it was.
    EXPECT_EQ(bitmap.PixelFormat(), pf32bit);
}
