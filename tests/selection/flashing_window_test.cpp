// SPDX-License-Identifier: GPL-3.0-or-later
#include "selection/flashing_window.h"

#include "platform/x11/screen_grab.h"
#include "platform/x11/window_at_point.h"
#include "tests/platform/test_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace vidmora;

namespace {

constexpr std::uint32_t Below = 0x3366CC; // the X window under the frame
constexpr std::uint32_t Red = 0xFF0000;   // clRed on the screen
constexpr std::uint32_t Yellow = 0xFFFF00;

// Black text on yellow, smoothed: grey levels between the two.
bool IsCaptionColour(std::uint32_t pixel) {
    return (pixel & 0xFF) == 0 && (pixel >> 16) == ((pixel >> 8) & 0xFF);
}

// The screen around the frame of the 300 x 200 rectangle at (100, 100).
const TRect Shot = {60, 50, 380, 280};

std::uint32_t PixelAt(const TBitmap& shot, int x, int y) {
    const std::uint8_t* p = shot.ScanLine(y - Shot.Top) + 4 * (x - Shot.Left);
    return (p[2] << 16) | (p[1] << 8) | p[0];
}

// Grabs the screen until Ready holds for it, serving the window's events meanwhile.
bool GrabWhen(TBitmap& shot, const std::function<bool(const TBitmap&)>& ready) {
    TScreenGrabber grabber;
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < 10000) {
        QApplication::processEvents();
        if (grabber.Grab(Shot, shot) && ready(shot)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

bool Within(int value, int first, int last) {
    return value >= first && value <= last;
}

// Frame lines: columns 96-97 and 400-401, rows 96-97 and 300-301.
bool OnFrameLine(int x, int y) {
    const bool column = x == 96 || x == 97 || x == 400 || x == 401;
    const bool row = y == 96 || y == 97 || y == 300 || y == 301;
    return Within(x, 96, 401) && Within(y, 96, 301) && (column || row);
}

// What LineRectClear leaves: arms of 30 pixels from each outer corner.
bool InCorner(int x, int y) {
    return (Within(x, 96, 125) || Within(x, 372, 401)) &&
           (Within(y, 96, 125) || Within(y, 272, 301));
}

} // namespace

TEST(FlashingWindow, ShowsLinesAndCaptionOutsideTheRectangleOnly) {
    REQUIRE_DISPLAY();
    const QString caption = "Recording...  See Tray Menu for Options";
    for (const bool lineRectClear : {false, true}) {
        SCOPED_TRACE(lineRectClear ? "corners only" : "whole frame");
        const TTestWindow below({Shot.Left, Shot.Top, Shot.Width, Shot.Height}, {Below});
        TFlashingWnd window;
        window.PlaceFrame(100, 100, 300, 200, lineRectClear, caption);
        window.PaintFrame(clRed, caption);
        window.show();

        const QFontMetrics metrics(window.font());
        const int tw = metrics.horizontalAdvance(caption);
        const int th = metrics.height();
        EXPECT_EQ(window.geometry(), QRect(96, 96 - th, 306, 206 + th));

        TBitmap shot;
        ASSERT_TRUE(GrabWhen(shot, [](const TBitmap& s) { return PixelAt(s, 96, 96) == Red; }));
        int captionYellow = 0;
        for (int y = Shot.Top; y < Shot.Bottom(); ++y) {
            for (int x = Shot.Left; x < Shot.Right(); ++x) {
                const std::uint32_t pixel = PixelAt(shot, x, y);
                if (Within(x, 96, 96 + tw - 1) && Within(y, 96 - th, 95)) {
                    ASSERT_TRUE(IsCaptionColour(pixel)) << x << "," << y;
                    captionYellow += pixel == Yellow;
                } else if (OnFrameLine(x, y) && (!lineRectClear || InCorner(x, y))) {
                    ASSERT_EQ(pixel, Red) << x << "," << y;
                } else {
                    ASSERT_EQ(pixel, Below) << x << "," << y;
                }
            }
        }
        EXPECT_GT(captionYellow, tw * th / 2); // text on a yellow strip

        // The hole, and the cleared middle of a line, let the mouse through to the window below.
        const struct {
            int X, Y;
            bool ReachesBelow;
        } points[] = {{250, 200, true},          {98, 98, true},
                      {399, 299, true},          {96, 200, lineRectClear},
                      {250, 301, lineRectClear}, {97, 97, false}};
        for (const auto& point : points) {
            const auto found = WindowFromPoint(point.X, point.Y);
            ASSERT_TRUE(found);
            EXPECT_EQ(found->Handle == below.Handle(), point.ReachesBelow)
                << point.X << "," << point.Y;
        }
    }
}
