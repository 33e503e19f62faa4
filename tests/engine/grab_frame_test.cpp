// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder_fixture.h"
#include "test_window.h"

#include <gtest/gtest.h>

#include <QPainter>

using namespace vidmora;

namespace {

// Grabs parts of the screen that show a window of known colours, and checks the pixels, size,
// format and notices that result. PixelAt converts a copy to 32 bits and returns 0xRRGGBB, so the
// frame under test keeps its own format. Every test needs a display and leaves the cursor out, and
// all but the first turn the time stamp off, so that neither disturbs the colours compared.
std::uint32_t PixelAt(const TBitmap& bitmap, int x, int y) {
    TBitmap copy = bitmap;
    copy.SetPixelFormat(pf32bit);
    const std::uint8_t* p = copy.ScanLine(y) + 4 * x;
    return (p[2] << 16) | (p[1] << 8) | p[0];
}

} // namespace

TEST(GrabFrame, TimeStampSitsAtTheBottomRightOfTheFrame) {
    REQUIRE_DISPLAY();
    const TTestWindow window({0, 0, 640, 480}, {0x336699});
    TOrvane recorder;
    recorder.SetRecordCursor(false);
    TBitmap frame;
    // The vertical extent, 480, is passed before the horizontal one, 640.
    recorder.GrabFrame(gmBitmap, &frame, 0, 480, 640, 0, 0);
    ASSERT_EQ(frame.Width(), 640);
    // The text box starts at (440, 437): black and white there, the window's colour around.
    int black = 0, white = 0;
    // Pixels are counted against low limits, out of 160 * 13 = 2080, so the exact shapes of the
    // letters do not matter.
    for (int y = 437; y < 450; ++y)
        for (int x = 440; x < 600; ++x) {
            black += PixelAt(frame, x, y) == 0x000000;
            white += PixelAt(frame, x, y) == 0xFFFFFF;
        }
    EXPECT_GT(black, 50);
    EXPECT_GT(white, 200);
    // This point lies one pixel above the box's corner and the next one a pixel to its left, so a
    // box that starts too early in either direction is noticed.
    EXPECT_EQ(PixelAt(frame, 440, 436), 0x336699u);
    EXPECT_EQ(PixelAt(frame, 439, 440), 0x336699u);
    EXPECT_EQ(PixelAt(frame, 100, 100), 0x336699u);
}

TEST(GrabFrame, OverlayTakesTheEffectsOnlyWhenAskedTo) {
    REQUIRE_DISPLAY();
    const TTestWindow window({0, 0, 64, 32}, {0x00FF00});
    for (bool effectsOnOverlay : {true, false}) {
        TOrvane recorder;
        recorder.SetRecordCursor(false);
        recorder.OnTimeStampWanted = [](TOrvane*) { return false; };
        recorder.SetUseFilters({UseReverseColor});
        recorder.SetOvelayDrawing(true);
        recorder.SetEffectToOvelayDraw(effectsOnOverlay);
        recorder.OnOverlay = [](TOrvane*, TBitmap& frame, int, int) {
            // The painter is a temporary that ends with this statement, so drawing is finished
            // before the callback returns.
            QPainter(&frame.Image()).fillRect(0, 0, 8, 8, QColor(255, 0, 0));
        };
        TBitmap frame;
        recorder.GrabFrame(gmBitmap, &frame, 1, 32, 64, 0, 0);
        EXPECT_EQ(PixelAt(frame, 20, 20), 0xFF00FFu); // the screen, inverted
        // Red drawn before the effects is inverted with the screen to 0x00FFFF; drawn after them
        // it stays 0xFF0000.
        EXPECT_EQ(PixelAt(frame, 2, 2), effectsOnOverlay ? 0x00FFFFu : 0xFF0000u);
    }
}

TEST(GrabFrame, FiltersA1280WideFrameCannotTakeAreDroppedWithANotice) {
    REQUIRE_DISPLAY();
    const TTestWindow window({0, 0, 1280, 40}, {0x808080});
    struct Case {
        TPixelFormat colors;
        std::vector<std::string> notices;
    };
    const std::string notice =
        "Notice: In mode 8-bit or 16-bit with width image 1280 effect setting is not possible.";
    for (const Case& c : std::vector<Case>{
             {pf8bit, {notice, notice}}, {pf16bit, {notice, notice}}, {pf24bit, {}}}) {
        TOrvane recorder;
        TEventLog log;
        log.Attach(recorder);
        recorder.SetRecordCursor(false);
        recorder.OnTimeStampWanted = [](TOrvane*) { return false; };
        recorder.SetColors(c.colors);
        // Three filters are set but two notices expected: brightness and sepia are refused at 8
        // and 16 bits, while the rotation is kept at each depth.
        recorder.SetUseFilters({UseBrightness, UseSepia, UseRotateImage});
        recorder.FilterValues().SetTypeScreenRotate(RHorizontal);
        TBitmap frame;
        // The second grab would add to the log if the notices were repeated for each frame.
        for (int pass = 0; pass < 2; ++pass)
            recorder.GrabFrame(gmBitmap, &frame, 0, 40, 1280, 0, 0);
        EXPECT_EQ(log.Entries(), c.notices) << c.colors; // once each, for the first frame only
        const bool refused = !c.notices.empty();
        EXPECT_EQ(recorder.UseFilters().Contains(UseBrightness), !refused);
        EXPECT_EQ(recorder.UseFilters().Contains(UseSepia), !refused);
        EXPECT_TRUE(recorder.UseFilters().Contains(UseRotateImage));
        EXPECT_EQ(frame.PixelFormat(), c.colors);
        // A horizontal RHorizontal turn leaves the width as it was, unlike the quarter turn, which
        // swaps the sides.
        EXPECT_EQ(frame.Width(), 1280);
    }
}

TEST(GrabFrame, QuarterTurnTurnsTheFrame) {
    REQUIRE_DISPLAY();
    // Left half red, right half blue: turned left, the top of the frame shows the blue half.
    const TTestWindow window({0, 0, 64, 32}, {0xFF0000, 0x0000FF});
    TOrvane recorder;
    recorder.SetRecordCursor(false);
    recorder.OnTimeStampWanted = [](TOrvane*) { return false; };
    recorder.SetUseFilters({UseRotateImage});
    recorder.FilterValues().SetTypeScreenRotate(RLeft);
    TBitmap frame;
    recorder.GrabFrame(gmBitmap, &frame, 0, 32, 64, 0, 0);
    ASSERT_EQ(frame.Width(), 32);
    ASSERT_EQ(frame.Height(), 64);
    // The 64 rows are half blue, then half red, with the seam at row 32; rows 5 and 60 lie well
    // away from it.
    EXPECT_EQ(PixelAt(frame, 5, 5), 0x0000FFu);
    EXPECT_EQ(PixelAt(frame, 5, 60), 0xFF0000u);
}
