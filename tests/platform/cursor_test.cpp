// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/cursor.h"

#include "test_window.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

using namespace vidmora;

// Checks reading the cursor on a live display and drawing one into a bitmap in memory. The reading
// test puts the pointer at a known place, then asks for it twice, as a bare position and as a full
// image. The drawing test needs no display: its cursor of three pixels is made by hand, so each
// blended result can be worked out.
TEST(Cursor, ReadsPositionHotSpotAndPicture) {
    REQUIRE_DISPLAY();
    TXConnection connection;
    XWarpPointer(connection.Get(), None, connection.Root(), 0, 0, 0, 0, 640, 480);
    // CursorPosition is not given this connection, so the move must have reached the server before
    // it asks.
    XSync(connection.Get(), False);

    int x = 0, y = 0;
    ASSERT_TRUE(CursorPosition(x, y));
    EXPECT_EQ(x, 640);
    EXPECT_EQ(y, 480);

    TCursorImage cursor;
    ASSERT_TRUE(ReadCursor(connection, cursor));
    EXPECT_EQ(cursor.X, 640);
    EXPECT_EQ(cursor.Y, 480);
    ASSERT_GT(cursor.Width, 0);
    ASSERT_GT(cursor.Height, 0);
    EXPECT_EQ(cursor.Pixels.size(), static_cast<std::size_t>(cursor.Width * cursor.Height));
    EXPECT_GE(cursor.HotX, 0);
    EXPECT_LT(cursor.HotX, cursor.Width);
    // The server's cursor has opaque pixels somewhere.
    EXPECT_NE(std::count_if(cursor.Pixels.begin(), cursor.Pixels.end(),
                            [](std::uint32_t p) { return (p >> 24) == 0xFF; }),
              0);
}

TEST(Cursor, DrawsBlendedByAlphaAndClipped) {
    TCursorImage cursor;
    cursor.Width = 3;
    cursor.Height = 1;
    // Opaque red, transparent, half-covering premultiplied white.
    cursor.Pixels = {0xFFFF0000u, 0x00000000u, 0x80808080u};

    TBitmap bitmap(4, 2, pf32bit);
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 16; ++i)
            bitmap.ScanLine(row)[i] = (i % 4 == 3) ? 0x00 : 0x40;

    DrawCursor(bitmap, 2, 1, cursor);  // its last pixel falls off the right edge
    DrawCursor(bitmap, -2, 0, cursor); // only its last pixel lands, on (0, 0)

    const auto pixel = [&](int x, int y) {
        const std::uint8_t* p = bitmap.ScanLine(y) + 4 * x;
        // The bytes lie blue, green, red in memory; they are turned round so that the expectations
        // read red first.
        return std::vector<int>{p[2], p[1], p[0]};
    };
    EXPECT_EQ(pixel(1, 1), (std::vector<int>{0x40, 0x40, 0x40}));
    EXPECT_EQ(pixel(2, 1), (std::vector<int>{255, 0, 0}));
    // The transparent pixel landed here and left the grey as it was.
    EXPECT_EQ(pixel(3, 1), (std::vector<int>{0x40, 0x40, 0x40}));
    // 0x80 + 0x40 x (255 - 128) / 255, rounded: 128 + 32 = 160.
    EXPECT_EQ(pixel(0, 0), (std::vector<int>{160, 160, 160}));
    EXPECT_EQ(pixel(1, 0), (std::vector<int>{0x40, 0x40, 0x40}));
}
