// SPDX-License-Identifier: GPL-3.0-or-later
#include "selection/free_hand_window.h"
#include "tests/selection/free_hand_driver.h"

#include "platform/x11/screen_grab.h"
#include "tests/platform/event_wait.h"
#include "tests/platform/modal_script.h"
#include "tests/platform/test_window.h"
#include "tests/platform/two_monitors.h"

#include <QToolTip>
#include <gtest/gtest.h>

#include <optional>

using namespace vidmora;

namespace {

// Drives a modal free-hand selection window with synthetic pointer input and checks the rectangle
// it returns, its hint and what it paints. Each test passes a script to RunWindow, which runs it
// once the window is shown, and then checks the result of exec and the window's Area. Scripts pace
// themselves by the hint, since the driver's MoveTo waits for the pointer position to appear
// there.
const QString Dashes = QString(40, QLatin1Char('-'));
const QString KeyLines =
    "\n\r" + Dashes + "\n\rFor Cancel Press (Esc Key)\n\rFor Select Press (Ctrl+Left Click)";

// Shows the window modally while Script drives it; the script must leave the window closed.
int RunWindow(TFreeHandWindow& window, std::function<void(TFreeHandDriver&)> script) {
    // The script is arranged first because exec below blocks until the window closes.
    RunWhenShown([&] { return &window; },
                 [&, script](QDialog&) {
                     TFreeHandDriver driver(window);
                     script(driver);
                     // A failed ASSERT in a script returns from that lambda only, so the window
                     // can still be open here; closing it lets exec return.
                     if (window.isVisible()) window.done(QDialog::Rejected);
                 });
    return window.exec();
}

} // namespace

TEST(FreeHandWindow, ARealDragAcceptsTheRectangleInEitherDirection) {
    REQUIRE_DISPLAY();
    const struct {
        // Each pair holds opposite corners of the same rectangle, so each must give left 100, top
        // 100, width 400 - 100 = 300 and height 300 - 100 = 200.
        QPoint From, To;
    } drags[] = {{{100, 100}, {400, 300}}, {{400, 300}, {100, 100}}, {{400, 100}, {100, 300}}};
    for (const auto& drag : drags) {
        TFreeHandWindow window;
        bool open = true;
        const int result = RunWindow(window, [&](TFreeHandDriver& driver) {
            ASSERT_TRUE(driver.Drag(drag.From, drag.To));
            // Read inside the script, because RunWindow closes a window that is still open and
            // would hide the difference. An early failure leaves the value true.
            open = window.isVisible();
        });
        EXPECT_FALSE(open);
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_EQ(window.Area(), (TRect{100, 100, 300, 200}));
    }
}

TEST(FreeHandWindow, AClickOrAStraightDragLeavesTheWindowOpen) {
    REQUIRE_DISPLAY();
    const struct {
        const char* Name;
        // Each of these has no width, no height or neither: the horizontal drag spans 300 x 0, the
        // vertical one 0 x 200.
        QPoint From, To;
    } drags[] = {{"click", {200, 200}, {200, 200}},
                 {"horizontal", {100, 100}, {400, 100}},
                 {"vertical", {100, 100}, {100, 300}}};
    for (const auto& drag : drags) {
        SCOPED_TRACE(drag.Name);
        TFreeHandWindow window;
        const int result = RunWindow(window, [&](TFreeHandDriver& driver) {
            ASSERT_TRUE(driver.MoveTo(drag.From));
            ASSERT_TRUE(driver.Press());
            // MoveTo approaches from one pixel up and left, so for the click it would move the
            // pointer while the button is down.
            if (drag.To != drag.From) {
                ASSERT_TRUE(driver.MoveTo(drag.To));
            }
            driver.Release();
            EXPECT_TRUE(window.isVisible());
            EXPECT_FALSE(window.AreaSelected());
            // Back to the single cross: the hint carries no size.
            ASSERT_TRUE(driver.MoveTo({500, 500}));
            EXPECT_EQ(window.Hint(), "X: 500 Y: 500" + KeyLines);
            // The window still takes a real drag afterwards.
            ASSERT_TRUE(driver.Drag({300, 300}, {350, 320}));
        });
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_EQ(window.Area(), (TRect{300, 300, 50, 20}));
    }
}

TEST(FreeHandWindow, TheHintTellsThePositionTheSizeAndTheKeys) {
    REQUIRE_DISPLAY();
    TFreeHandWindow window;
    RunWindow(window, [&](TFreeHandDriver& driver) {
        ASSERT_TRUE(driver.MoveTo({10, 20}));
        EXPECT_EQ(window.Hint(), "X: 10 Y: 20" + KeyLines);
        ASSERT_TRUE(driver.Press());
        // Checked before the next move, which fills the hint again.
        EXPECT_EQ(window.Hint(), ""); // a press clears it
        ASSERT_TRUE(driver.MoveTo({110, 70}));
        // The size is the distance from the press at (10, 20): 110 - 10 = 100 and 70 - 20 = 50.
        EXPECT_EQ(window.Hint(), "X: 110 Y: 70\n\rSelected Area : 100 x 50" + KeyLines);
        // The tip at the mouse shows those lines.
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(QToolTip::text(), QString(window.Hint()).remove(QLatin1Char('\r')));
        ASSERT_TRUE(driver.MoveTo({110, 20}));
        EXPECT_EQ(window.Hint(), "X: 110 Y: 20" + KeyLines); // no height, no size line
        driver.Release();
    });
}

// The window shows the screen as it was when it opened, with the red crosses on top.
TEST(FreeHandWindow, ShowsTheFrozenScreenAndTheCrosses) {
    REQUIRE_DISPLAY();
    constexpr std::uint32_t Stripe = 0x2288CC;
    // Held in an optional so that the script can destroy this window while the free-hand window is
    // open.
    auto shown = std::make_optional<TTestWindow>(TRect{600, 400, 200, 100},
                                                 std::vector<std::uint32_t>{Stripe});
    TFreeHandWindow window;
    std::uint32_t frozen = 0, startCross = 0, endCross = 0, crossing = 0;
    RunWindow(window, [&](TFreeHandDriver& driver) {
        shown.reset(); // the screen below changes; the window does not
        ASSERT_TRUE(driver.MoveTo({300, 200}));
        ASSERT_TRUE(driver.Press());
        ASSERT_TRUE(driver.MoveTo({500, 350}));
        TScreenGrabber grabber;
        TBitmap shot;
        const auto pixel = [&](int x, int y) {
            // Four bytes per pixel, blue first; the grab starts at (0, 0), so screen coordinates
            // index it directly.
            const std::uint8_t* p = shot.ScanLine(y) + 4 * x;
            return std::uint32_t((p[2] << 16) | (p[1] << 8) | p[0]);
        };
        ASSERT_TRUE(WaitFor(
            [&] {
                // Painting may lag behind the hint, so grabs repeat until the vertical line of the
                // cross at the pointer, x = 500, shows at column 501.
                return grabber.Grab({0, 0, 1000, 700}, shot) && pixel(501, 600) == 0xFF0000;
            },
            5000));
        frozen = pixel(700, 450);
        // Above the start point (300, 200), on the vertical line of its cross; the next sample
        // lies right of the end point (500, 350), on its horizontal line.
        startCross = pixel(301, 100);
        endCross = pixel(900, 351);
        // This point is near neither column 300 or 500 nor row 200 or 350, so no cross may colour
        // it.
        crossing = pixel(250, 250);
        driver.Release();
    });
    EXPECT_EQ(frozen, Stripe);
    EXPECT_EQ(startCross, 0xFF0000u);
    EXPECT_EQ(endCross, 0xFF0000u);
    EXPECT_NE(crossing, 0xFF0000u);
}

TEST(FreeHandWindow, APressBeyondTheFirstMonitorStartsNoDrag) {
    REQUIRE_DISPLAY();
    const TTwoMonitors split(true); // the first monitor is 1000 pixels wide
    ASSERT_TRUE(split.ok);
    TFreeHandWindow window;
    const int result = RunWindow(window, [&](TFreeHandDriver& driver) {
        ASSERT_TRUE(driver.MoveTo({1200, 300}));
        EXPECT_FALSE(driver.Press());
        ASSERT_TRUE(driver.MoveTo({1400, 500}));
        // The button must be up again before the real drag below can press it.
        driver.Release();
        EXPECT_TRUE(window.isVisible());
        // Column 999 is the last one of the first monitor: a drag may start there and end beyond
        // it, giving a width of 1400 - 999 = 401.
        ASSERT_TRUE(driver.Drag({999, 300}, {1400, 500}));
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(window.Area(), (TRect{999, 300, 401, 200}));
}
