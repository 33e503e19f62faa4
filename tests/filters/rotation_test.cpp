// SPDX-License-Identifier: GPL-3.0-or-later
#include "filters/rotation.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vidmora;

namespace {

// Each pixel of a 32-bit source tells where it came from: blue = x + 1, green = y + 1.
TBitmap Numbered(int width, int height, TPixelFormat format = pf32bit) {
    // The numbering is written at four bytes a pixel whatever Format asks for; the conversion at
    // the end then carries the colours over. Coordinates must stay below 255 to fit a byte after
    // the + 1.
    TBitmap bitmap(width, height, pf32bit);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = bitmap.ScanLine(y) + 4 * x;
            p[0] = static_cast<std::uint8_t>(x + 1), p[1] = static_cast<std::uint8_t>(y + 1),
            p[2] = 0x77;
        }
    bitmap.SetPixelFormat(format);
    return bitmap;
}

// The defaulted comparison and the stream operator below let EXPECT_EQ compare sources and print
// them when they differ.
struct TSource {
    int x, y; // -1, -1: background
    bool operator==(const TSource&) const = default;
};

// Where the result's pixel (X, Y) came from, read back from its numbering.
TSource SourceOf(const TBitmap& bitmap, int x, int y) {
    // The step of four bytes holds for 32-bit bitmaps only, so a bitmap of another format has to
    // be converted before it is read here.
    const std::uint8_t* p = bitmap.ScanLine(y) + 4 * x;
    // Red 0x77 marks a numbered pixel. The fill colours used here, clBlack and clLime, have red 0
    // and so read as background.
    if (p[2] != 0x77) return {-1, -1};
    return {p[0] - 1, p[1] - 1};
}

std::ostream& operator<<(std::ostream& out, const TSource& s) {
    return out << "(" << s.x << "," << s.y << ")";
}

} // namespace

TEST(RotateBitmap, QuarterTurnsOfSmallImages) {
    struct Case {
        int width, height;
        long double angle;
        std::vector<std::vector<TSource>> rows; // expected source of every result pixel
    };
    const TSource bg{-1, -1};
    // At 90 degrees the right column becomes the top row: in 4x2, source (3,0) lands at (0,0).
    // With an odd side the expected picture is shifted by a pixel: 5x3 loses column 4 and ends in
    // a background row, and 4x3 loses column 3 and row 2 and gets background at the left and the
    // bottom.
    const std::vector<Case> cases = {
        {4, 2, 90, {{{3, 0}, {3, 1}}, {{2, 0}, {2, 1}}, {{1, 0}, {1, 1}}, {{0, 0}, {0, 1}}}},
        {4, 2, 270, {{{0, 1}, {0, 0}}, {{1, 1}, {1, 0}}, {{2, 1}, {2, 0}}, {{3, 1}, {3, 0}}}},
        {5,
         3,
         90,
         {{{3, 0}, {3, 1}, {3, 2}},
          {{2, 0}, {2, 1}, {2, 2}},
          {{1, 0}, {1, 1}, {1, 2}},
          {{0, 0}, {0, 1}, {0, 2}},
          {bg, bg, bg}}},
        {4,
         3,
         90,
         {{bg, {2, 0}, {2, 1}}, {bg, {1, 0}, {1, 1}}, {bg, {0, 0}, {0, 1}}, {bg, bg, bg}}},
    };
    for (const Case& c : cases) {
        TBitmap turned;
        RotateBitmap(Numbered(c.width, c.height), turned, c.angle, clBlack);
        // The sizes are asserted first because the loops below index the expected rows by the
        // result's own width and height.
        ASSERT_EQ(turned.Width(), static_cast<int>(c.rows[0].size())) << c.width << "x" << c.height;
        ASSERT_EQ(turned.Height(), static_cast<int>(c.rows.size())) << c.width << "x" << c.height;
        EXPECT_EQ(turned.PixelFormat(), pf32bit);
        for (int y = 0; y < turned.Height(); ++y)
            for (int x = 0; x < turned.Width(); ++x)
                EXPECT_EQ(SourceOf(turned, x, y), c.rows[y][x])
                    << c.width << "x" << c.height << " by " << static_cast<double>(c.angle)
                    << " at " << x << "," << y;
    }
}

// The results are read without conversion, so a 24-bit source must give a 32-bit result too, even
// at angle 0.
TEST(RotateBitmap, EvenSizedQuarterTurnsAreExactAndZeroCopies) {
    const int width = 6, height = 4;
    for (TPixelFormat format : {pf24bit, pf32bit}) {
        TBitmap left, right, same;
        RotateBitmap(Numbered(width, height, format), left, 90, clBlack);
        RotateBitmap(Numbered(width, height, format), right, 270, clBlack);
        RotateBitmap(Numbered(width, height, format), same, 0, clBlack);
        ASSERT_EQ(left.Width(), height);
        ASSERT_EQ(left.Height(), width);
        ASSERT_EQ(same.Width(), width);
        for (int y = 0; y < width; ++y)
            for (int x = 0; x < height; ++x) {
                // With 6x4, left (0,0) comes from (5,0) and right (0,0) from (0,3).
                EXPECT_EQ(SourceOf(left, x, y), (TSource{width - 1 - y, x}));
                EXPECT_EQ(SourceOf(right, x, y), (TSource{y, height - 1 - x}));
            }
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                EXPECT_EQ(SourceOf(same, x, y), (TSource{x, y}));
    }
}

TEST(RotateBitmap, SquareKeepsItsSizeAndFortyFiveDegreesGrowsWithBackgroundCorners) {
    TBitmap square;
    RotateBitmap(Numbered(7, 7), square, 90, clBlack);
    EXPECT_EQ(square.Width(), 7);
    EXPECT_EQ(square.Height(), 7);

    TBitmap diagonal;
    RotateBitmap(Numbered(100, 100), diagonal, 45, clLime);
    // The diagonal of a 100-pixel square is about 141.4, which rounds up to 142.
    ASSERT_EQ(diagonal.Width(), 142);
    ASSERT_EQ(diagonal.Height(), 142);
    for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {141, 0}, {0, 141}, {141, 141}}) {
        const std::uint8_t* p = diagonal.ScanLine(y) + 4 * x;
        // Bytes lie in the order blue, green, red, then the fourth byte, so lime is 0, 255, 0 with
        // the last byte 0.
        EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{0, 255, 0, 0}))
            << "corner " << x << "," << y;
    }
    // A pixel near the centre must come from the source, or a result filled with background alone
    // would pass.
    EXPECT_NE(SourceOf(diagonal, 71, 71), (TSource{-1, -1}));
}

// Both the size and the last pixel's numbering must survive, so the destination is neither resized
// nor cleared.
TEST(RotateBitmap, EmptySourceLeavesDestination) {
    TBitmap dest = Numbered(3, 2);
    RotateBitmap(TBitmap(), dest, 90, clBlack);
    EXPECT_EQ(dest.Width(), 3);
    EXPECT_EQ(SourceOf(dest, 2, 1), (TSource{2, 1}));
}

TEST(FlipBitmap, MirrorsInPlaceForEveryKind) {
    struct Case {
        std::uint8_t kind;
        std::vector<std::vector<TSource>> rows;
    };
    // Kind 0 swaps left and right, 1 top and bottom, 2 both, and 3 leaves the picture as it is.
    const std::vector<Case> cases = {
        {0, {{{1, 0}, {0, 0}}, {{1, 1}, {0, 1}}}},
        {1, {{{0, 1}, {1, 1}}, {{0, 0}, {1, 0}}}},
        {2, {{{1, 1}, {0, 1}}, {{1, 0}, {0, 0}}}},
        {3, {{{0, 0}, {1, 0}}, {{0, 1}, {1, 1}}}},
    };
    for (TPixelFormat format : {pf24bit, pf32bit}) {
        for (const Case& c : cases) {
            TBitmap bitmap = Numbered(2, 2, format);
            FlipBitmap(&bitmap, c.kind);
            EXPECT_EQ(bitmap.PixelFormat(), format);
            // The format is checked before this conversion, which SourceOf needs for the 24-bit
            // case.
            bitmap.SetPixelFormat(pf32bit);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 2; ++x)
                    EXPECT_EQ(SourceOf(bitmap, x, y), c.rows[y][x]) << "kind " << int(c.kind);
        }
    }
    FlipBitmap(nullptr, 2); // nothing to do, and no crash
}

TEST(FlipBitmap, OddWidthAt8And16BitsMirrorsWholePixels) {
    for (TPixelFormat format : {pf8bit, pf16bit}) {
        TBitmap bitmap(3, 1, format);
        const int size = BitsPerPixel(format) / 8;
        for (int i = 0; i < 3 * size; ++i)
            bitmap.ScanLine(0)[i] = static_cast<std::uint8_t>(i + 1);
        FlipBitmap(&bitmap, 0);
        // Pixels change places but the bytes inside one keep their order: at 16 bits 1 2 3 4 5 6
        // becomes 5 6 3 4 1 2, at 8 bits 1 2 3 becomes 3 2 1. The middle pixel of the odd width
        // stays.
        for (int pixel = 0; pixel < 3; ++pixel)
            for (int b = 0; b < size; ++b)
                EXPECT_EQ(bitmap.ScanLine(0)[pixel * size + b], (2 - pixel) * size + b + 1);
    }
}

TEST(RotateBitmap, HalfTurnOfEvenSizeIsTheDoubleFlip) {
    TBitmap turned;
    RotateBitmap(Numbered(6, 4), turned, 180, clBlack);
    // The expected picture comes from FlipBitmap with kind 2, which has its own table above; in
    // both, (0,0) should come from (5,3).
    TBitmap flipped = Numbered(6, 4);
    FlipBitmap(&flipped, 2);
    ASSERT_EQ(turned.Width(), 6);
    ASSERT_EQ(turned.Height(), 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(SourceOf(turned, x, y), SourceOf(flipped, x, y)) << x << "," << y;
}
