// SPDX-License-Identifier: GPL-3.0-or-later
#include "selection/sel_obj_window.h"

#include "platform/x11/monitors.h"
#include "platform/x11/screen_grab.h"
#include "platform/x11/window_at_point.h"
#include "tests/platform/event_wait.h"
#include "tests/platform/modal_script.h"
#include "tests/platform/synthetic_input.h"
#include "tests/platform/test_window.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

using namespace vidmora;

namespace {

constexpr std::uint32_t Red = 0xFF0000;
constexpr std::uint32_t Stripe = 0x3366CC;
constexpr std::uint32_t Below = 0x884422; // a window under the picked one

// Shows the pick window modally while Script looks at it, then closes it.
void RunWindow(TSelObjWindow& window, const std::function<void()>& script) {
    RunWhenShown([&] { return &window; },
                 [&](QDialog&) {
                     script();
                     window.done(QDialog::Rejected);
                 });
    window.exec();
}

} // namespace

// A 640 x 480 window at (50, 60): lines at columns 48 and 690 and rows 58 and 540, the
// caption above the top-left corner, and the window itself seen through the hole.
TEST(SelObjWindow, FramesTheWindowUnderTheMouse) {
    REQUIRE_DISPLAY();
    TSelObjWindow window;
    const int th = QFontMetrics(window.font()).height();
    const int tw = QFontMetrics(window.font()).horizontalAdvance(TSelObjWindow::Caption);
    const TRect shotArea{40, 60 - th - 10, 660, 500 + th};
    const TTestWindow background(shotArea, {Below});
    const TTestWindow picked({50, 60, 640, 480}, {Stripe});
    TSyntheticInput input;
    input.MoveTo(300, 300);
    TBitmap shot;
    const auto pixel = [&](int x, int y) {
        const std::uint8_t* p = shot.ScanLine(y - shotArea.Top) + 4 * (x - shotArea.Left);
        return std::uint32_t((p[2] << 16) | (p[1] << 8) | p[0]);
    };
    RunWindow(window, [&] {
        ASSERT_TRUE(WaitFor([&] { return window.Area() == TRect{50, 60, 640, 480}; }, 5000));
        EXPECT_EQ(window.geometry(), QRect(48, 60 - th - 2, 643, 480 + th + 3));
        EXPECT_EQ(window.FrameRect(), QRect(0, th, 643, 480 + 3));
        TScreenGrabber grabber;
        ASSERT_TRUE(
            WaitFor([&] { return grabber.Grab(shotArea, shot) && pixel(48, 300) == Red; }, 5000));
        // The mouse reaches the picked window through the hole.
        const auto below = WindowFromPoint(300, 300);
        ASSERT_TRUE(below);
        EXPECT_EQ(below->Handle, picked.Handle());
    });
    for (int y = 58; y <= 540; ++y) {
        ASSERT_EQ(pixel(48, y), Red) << y;
        ASSERT_EQ(pixel(690, y), Red) << y;
        ASSERT_EQ(pixel(691, y), Below) << y;
        if (y > 58 && y < 540) { // the hole: a gap of one pixel, then the picked window
            ASSERT_EQ(pixel(49, y), Below) << y;
            ASSERT_EQ(pixel(50, y), y < 60 ? Below : Stripe) << y;
        }
    }
    for (int x = 48; x <= 690; ++x) {
        ASSERT_EQ(pixel(x, 58), Red) << x;
        ASSERT_EQ(pixel(x, 540), Red) << x;
        ASSERT_EQ(pixel(x, 541), Below) << x;
    }
    // White text on red above the frame, then the screen beside it.
    int white = 0;
    for (int y = 58 - th; y < 58; ++y)
        for (int x = 48; x < 48 + tw; ++x) {
            const std::uint32_t p = pixel(x, y);
            ASSERT_EQ(p >> 16, 0xFFu) << x << "," << y; // red or white or a blend of both
            white += p == 0xFFFFFF;
        }
    EXPECT_GT(white, 0);
    EXPECT_EQ(pixel(48 + tw + 1, 58 - th / 2), Below);
}

// The frame jumps to whatever is under the mouse: the deepest window, or the root window.
TEST(SelObjWindow, FollowsTheMouseToTheDeepestWindow) {
    REQUIRE_DISPLAY();
    const TTestWindow dialog({200, 150, 400, 300}, {Stripe});
    const TTestWindow button({20, 30, 100, 50}, {0x00AA00}, dialog.Handle());
    const TRect desktop = DesktopRect();
    const struct {
        int X, Y;
        TRect Expected;
    } points[] = {{400, 350, {200, 150, 400, 300}},
                  {250, 200, {220, 180, 100, 50}},
                  {1500, 900, {0, 0, desktop.Width, desktop.Height}},
                  {400, 350, {200, 150, 400, 300}}};
    TSelObjWindow window;
    TSyntheticInput input;
    input.MoveTo(points[0].X, points[0].Y);
    RunWindow(window, [&] {
        for (const auto& point : points) {
            input.MoveTo(point.X, point.Y);
            EXPECT_TRUE(WaitFor([&] { return window.Area() == point.Expected; }, 5000))
                << point.X << "," << point.Y;
        }
    });
}
