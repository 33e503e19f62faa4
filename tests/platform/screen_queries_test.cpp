// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/monitors.h"
#include "platform/x11/window_at_point.h"

#include "test_window.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vidmora;

// Checks the monitor list and the window lookup against a live X display, whose screen must be
// 1920x1080 with a single monitor. The second test changes the server's monitor layout with xrandr
// and has to undo it, since the setting outlives the test.
TEST(ScreenQueries, OneMonitorIsTheWholeDesktop) {
    REQUIRE_DISPLAY();
    const std::vector<TRect> monitors = Monitors();
    ASSERT_EQ(monitors.size(), 1u);
    EXPECT_EQ(monitors[0], (TRect{0, 0, 1920, 1080}));
    EXPECT_EQ(DesktopRect(), (TRect{0, 0, 1920, 1080}));
}

TEST(ScreenQueries, MonitorsSetWithXrandrAreSeenPrimaryFirst) {
    REQUIRE_DISPLAY();
    // The screen split in two side by side; the right one is the primary.
    ASSERT_EQ(std::system("xrandr --setmonitor LEFT 1000/260x1080/280+0+0 screen && "
                          "xrandr --setmonitor '*RIGHT' 920/240x600/160+1000+100 none"),
              0);
    // Both answers are taken while the split is in force and compared after it is undone.
    const std::vector<TRect> monitors = Monitors();
    const TRect desktop = DesktopRect();
    std::system("xrandr --delmonitor RIGHT; xrandr --delmonitor LEFT");

    // RIGHT was added second but comes first, being the primary.
    EXPECT_EQ(monitors, (std::vector<TRect>{{1000, 100, 920, 600}, {0, 0, 1000, 1080}}));
    EXPECT_EQ(desktop, (TRect{0, 0, 1920, 1080}));
    EXPECT_EQ(Monitors().size(), 1u);
}

TEST(ScreenQueries, WindowFromPointFindsTheDeepestVisibleWindow) {
    REQUIRE_DISPLAY();
    const TTestWindow outer({300, 300, 200, 100}, {0x336699});
    const auto found = WindowFromPoint(350, 320);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->Handle, outer.Handle());
    EXPECT_EQ(found->Bounds, (TRect{300, 300, 200, 100}));

    {
        // The position is relative to the outer window: 300+20 and 300+10 give 320,310 on the
        // desktop, and 350,320 lies in both windows.
        const TTestWindow inner({20, 10, 50, 20}, {0x996633}, outer.Handle());
        const auto deeper = WindowFromPoint(350, 320);
        ASSERT_TRUE(deeper.has_value());
        EXPECT_EQ(deeper->Handle, inner.Handle());
        EXPECT_EQ(deeper->Bounds, (TRect{320, 310, 50, 20}));
    }

    const auto nothingThere = WindowFromPoint(5, 5);
    ASSERT_TRUE(nothingThere.has_value());
    // With no test window at the point, the answer spans the whole desktop.
    EXPECT_EQ(nothingThere->Bounds, (TRect{0, 0, 1920, 1080}));
}
