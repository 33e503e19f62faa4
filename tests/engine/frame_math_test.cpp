// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/frame_dib.h"
#include "engine/orvane.h"
#include "engine/save_target.h"
#include "engine/screen_area.h"
#include "platform/avi/avi_open_errors.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vidmora;

// Checks the arithmetic around frames against fixed numbers: the memory layout of a
// device-independent bitmap, the position that a time gives a frame, the split of elapsed time,
// the placing and clipping of screen areas, and the texts for result codes. The bitmap tests read
// raw bytes back, so they depend on the order of bytes in a pixel, the padding of rows and the
// direction in which rows are stored.
TEST(FrameDib, HeaderSizesAndLayout) {
    struct Case {
        int width, height, bits;
        std::int64_t rowSize, sizeImage, blockSize, pixelOffset;
        std::uint32_t clrUsed;
    };
    // Rows are padded to a multiple of four bytes: 301 pixels at 24 bits need 903 bytes and take
    // 904, and 904 * 200 = 180800. The block adds a 40-byte header and, at 8 bits, 256 colours of
    // four bytes, so pixels then start at 40 + 1024 = 1064.
    for (const Case& c : std::vector<Case>{{301, 200, 24, 904, 180800, 180840, 40, 0},
                                           {300, 300, 8, 300, 90000, 91064, 1064, 256},
                                           {300, 300, 32, 1200, 360000, 360040, 40, 0},
                                           {3, 2, 16, 8, 16, 56, 40, 0}}) {
        const TFrameDib dib(c.width, c.height, c.bits);
        const BITMAPINFOHEADER& h = *dib.Header();
        EXPECT_EQ(DibRowBytes(c.width, c.bits), c.rowSize);
        EXPECT_EQ(h.biSize, 40u);
        EXPECT_EQ(h.biWidth, c.width);
        EXPECT_EQ(h.biHeight, c.height);
        EXPECT_EQ(h.biPlanes, 1);
        EXPECT_EQ(h.biBitCount, c.bits);
        EXPECT_EQ(h.biCompression, 0u);
        EXPECT_EQ(h.biSizeImage, c.sizeImage);
        EXPECT_EQ(h.biClrUsed, c.clrUsed);
        EXPECT_EQ(h.biClrImportant, 0u);
        EXPECT_EQ(dib.BlockSize(), c.blockSize);
        EXPECT_EQ(dib.Bits() - dib.Block(), c.pixelOffset);
    }
}

TEST(FrameDib, RowsAreStoredBottomUpAtTheAskedDepth) {
    TBitmap bitmap(2, 2, pf32bit);
    // Red, white; blue, green; the fourth bytes as the X server leaves them: anything.
    const std::uint8_t top[] = {0, 0, 255, 0, 255, 255, 255, 17};
    // Each pixel is stored as blue, green, red and a fourth byte, so 255, 0, 0 starts a blue pixel
    // and 0, 255, 0 a green one.
    const std::uint8_t bottom[] = {255, 0, 0, 255, 0, 255, 0, 0};
    std::copy(std::begin(top), std::end(top), bitmap.ScanLine(0));
    std::copy(std::begin(bottom), std::end(bottom), bitmap.ScanLine(1));

    // At 32 bits a compressor may take the rows from the bitmap, top row first.
    const TDibHandle bits32 = BitmapToDib(bitmap, 32);
    // This has to be checked before Bits() is called: until then the rows still carry the bitmap's
    // own fourth bytes, here 0 and 17.
    EXPECT_EQ((std::vector<int>(bits32->TopRow(), bits32->TopRow() + 8)),
              (std::vector<int>(top, top + 8)));
    EXPECT_EQ((std::vector<int>(bits32->TopRow() + bits32->RowStep(),
                                bits32->TopRow() + bits32->RowStep() + 8)),
              (std::vector<int>(bottom, bottom + 8)));
    // The block's pixels are opaque: their fourth byte is 255.
    EXPECT_EQ(
        (std::vector<int>(bits32->Bits(), bits32->Bits() + 16)),
        (std::vector<int>{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}));
    // After the call to Bits() the top row comes from the block, so the same fourth bytes now read
    // 255.
    EXPECT_EQ((std::vector<int>(bits32->TopRow(), bits32->TopRow() + 8)),
              (std::vector<int>{0, 0, 255, 255, 255, 255, 255, 255}));
    // The block holds the bottom row first, so the next row down the picture lies 8 bytes back,
    // two pixels of four bytes.
    EXPECT_EQ(bits32->RowStep(), -8);

    const TDibHandle bits24 = BitmapToDib(bitmap, 24);
    // Two pixels take 6 bytes and two zeros pad the row to 8. Blue and green, the bottom row, come
    // first.
    EXPECT_EQ((std::vector<int>(bits24->Bits(), bits24->Bits() + 16)),
              (std::vector<int>{255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0}));

    const TDibHandle bits8 = BitmapToDib(bitmap, 8);
    // The colour table follows directly after the 40-byte header.
    const std::uint8_t* table = bits8->Block() + 40;
    const auto colourOf = [&](int index) {
        // Entries are stored blue first, so the bytes are turned round to read red, green, blue.
        // Looking colours up this way leaves the test independent of which index a colour gets.
        return std::vector<int>{table[4 * index + 2], table[4 * index + 1], table[4 * index]};
    };
    EXPECT_EQ(colourOf(bits8->Bits()[0]), (std::vector<int>{0, 0, 255}));     // bottom-left: blue
    // Two one-byte pixels are padded to a row of 4, so the top row starts at byte 4 and its second
    // pixel is byte 5.
    EXPECT_EQ(colourOf(bits8->Bits()[5]), (std::vector<int>{255, 255, 255})); // top-right: white
    EXPECT_EQ(bits8->Bits()[2], 0);                                           // row padding
}

// A grabbed frame's pixels are shared (the preview keeps the bitmap too): the rows a compressor
// takes are those pixels themselves, not a copy made for the asking.
TEST(FrameDib, RowsOfASharedBitmapAreTakenWhereTheyLie) {
    TBitmap bitmap(4, 3, pf32bit);
    const TBitmap preview = bitmap;
    const TDibHandle dib = BitmapToDib(bitmap, 32);
    // Addresses are compared, not contents, so a copy with equal pixels would fail here.
    EXPECT_EQ(dib->TopRow(), preview.ScanLine(0));
    EXPECT_EQ(dib->TopRow() + 2 * dib->RowStep(), preview.ScanLine(2));
}

TEST(FramePosition, FramesTakeThePositionOfTheirTimeStampHalvesToEven) {
    // Passes every 30 ms at 20 ms a frame.
    std::vector<int> positions;
    for (int elapsed = 0; elapsed <= 180; elapsed += 30)
        positions.push_back(FramePosition(elapsed, 20));
    // Times halfway between two positions go to the even one: 30 / 20 = 1.5 gives 2, 90 / 20 = 4.5
    // gives 4 and 150 / 20 = 7.5 gives 8. Positions 1, 5 and 7 get no pass.
    EXPECT_EQ(positions, (std::vector<int>{0, 2, 3, 4, 6, 8, 9}));
    EXPECT_EQ(FramePosition(50, 20), 2);
    EXPECT_EQ(FramePosition(70, 20), 4);
    EXPECT_EQ(FramePosition(10000, 100), 100);
}

TEST(FramePosition, SplitMillisecondsGivesTheElapsedParts) {
    struct Case {
        double ms;
        int h, m, s, rest;
    };
    // A fraction of a millisecond is cut off, not rounded, so 999.7 does not carry into the next
    // second.
    for (const Case& c : std::vector<Case>{{0, 0, 0, 0, 0},
                                           {999, 0, 0, 0, 999},
                                           {999.7, 0, 0, 0, 999},
                                           {10000, 0, 0, 10, 0},
                                           {3723004, 1, 2, 3, 4},
                                           {90000000, 25, 0, 0, 0}, // hours do not wrap at 24
                                           {90061001, 25, 1, 1, 1}}) {
        const TElapsedParts parts = SplitMilliseconds(c.ms);
        EXPECT_EQ((std::vector<int>{parts.Hours, parts.Minutes, parts.Seconds, parts.Milliseconds}),
                  (std::vector<int>{c.h, c.m, c.s, c.rest}))
            << c.ms;
    }
}

TEST(ScreenAreaPlacement, FollowingTheMouseStaysInsideTheBounds) {
    struct Case {
        TRect area;
        int x, y;
        TRect bounds, placed;
    };
    const TRect monitor{0, 0, 1024, 768};
    // The area is centred on the point and then pushed back inside. At (1020, 760) centring gives
    // 870, 610, but the last place that fits is 1024 - 300 = 724 and 768 - 300 = 468. For the area
    // 1100 wide the right bound wins over the left: 1024 - 1100 = -76.
    const std::vector<Case> cases = {
        {{0, 0, 300, 300}, 10, 10, monitor, {0, 0, 300, 300}},
        {{0, 0, 300, 300}, 1020, 760, monitor, {724, 468, 300, 300}},
        {{0, 0, 300, 300}, 500, 400, monitor, {350, 250, 300, 300}},
        // Wider than the monitor: the right edge ends on the bound, the left outside it.
        {{0, 0, 1100, 300}, 500, 400, monitor, {-76, 250, 1100, 300}},
        // A monitor to the right of the desktop's origin.
        {{0, 0, 200, 100}, 1000, 50, {1000, 100, 920, 600}, {1000, 100, 200, 100}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlaceAroundPoint(c.area, c.x, c.y, c.bounds), c.placed) << c.x << "," << c.y;
}

TEST(ScreenAreaPlacement, ClippingCutsAnAreaDownToTheBounds) {
    const TRect desktop{0, 0, 1920, 1080};
    // Cutting an edge shortens the size as well: the left moves from -50 to 0 and the width drops
    // from 200 to 150, so the right edge stays at 150.
    EXPECT_EQ(ClipToBounds({-50, 10, 200, 100}, desktop), (TRect{0, 10, 150, 100}));
    EXPECT_EQ(ClipToBounds({1800, 1000, 200, 100}, desktop), (TRect{1800, 1000, 120, 80}));
    EXPECT_EQ(ClipToBounds({10, -20, 30, 40}, desktop), (TRect{10, 0, 30, 20}));
    EXPECT_EQ(ClipToBounds({10, 20, 30, 40}, desktop), (TRect{10, 20, 30, 40}));
}

TEST(SaveTexts, ResultCodesHaveTheirTexts) {
    EXPECT_EQ(AviErrorText(AVIERR_USERABORT), "Error: user abort!");
    EXPECT_EQ(AviErrorText(AVIERR_FILEWRITE), "Error: writing files!");
    EXPECT_EQ(AviErrorText(AVIERR_ERROR), "Error: generic!");
    // A code without its own text is printed as an unsigned decimal. Its top bit is set, so a
    // signed 32-bit reading would come out negative.
    EXPECT_EQ(AviErrorText(static_cast<TAviResult>(0x80044100u)), "Avi error number: 2147762432");
    EXPECT_EQ(OpenErrorText(AVIERR_FILEOPEN),
              "A disk error occurred while opening the stream file.");
    EXPECT_EQ(OpenErrorText(REGDB_E_CLASSNOTREG),
              "According to the registry, the type of stream file specified in AVIFileOpen does "
              "not have a handler "
              "to process it.");
    EXPECT_EQ(OpenErrorText(AVIERR_NODATA), "Unable to get stream");
    // AviErrorText words this same code differently, so the two functions cannot stand in for each
    // other.
    EXPECT_EQ(OpenErrorText(AVIERR_ERROR), "Unknown error opening stream file");
}
