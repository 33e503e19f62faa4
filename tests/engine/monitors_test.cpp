// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder_fixture.h"
#include "test_window.h"
#include "two_monitors.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

using namespace vidmora;

// Checks how the recorder turns a monitor choice into a capture area. TTwoMonitors splits the
// desktop of 1920x1080, so that monitor 1 is 920x600 at (1000, 100) and monitor 2 is 1000x1080 at
// the origin. As monitor 1 lies off the origin, an area that ignores its offset shows up at once.
TEST(Monitors, AreasFollowTheChosenMonitorOrTheDesktop) {
    REQUIRE_DISPLAY();
    const TTwoMonitors split;
    ASSERT_TRUE(split.ok);
    TOrvane recorder;
    EXPECT_EQ(recorder.MonitorCount(), 2);

    recorder.SetAreaToScreen();
    EXPECT_EQ(recorder.ScreenArea().Rect(), (TRect{1000, 100, 920, 600}));
    int left = 0, top = 0, width = 0, height = 0;
    recorder.GetScreenOrigin(left, top);
    recorder.GetScreenSize(width, height);
    EXPECT_EQ((TRect{left, top, width, height}), (TRect{1000, 100, 920, 600}));

    recorder.SetCurrentMonitor(2);
    recorder.SetAreaToScreen();
    EXPECT_EQ(recorder.ScreenArea().Rect(), (TRect{0, 0, 1000, 1080}));
    // Only two monitors exist, so 3 is refused and the choice stays at 2.
    recorder.SetCurrentMonitor(3);
    EXPECT_EQ(recorder.CurrentMonitor(), 2);

    recorder.SetRecordAllMonitors(true);
    recorder.SetAreaToScreen();
    EXPECT_EQ(recorder.ScreenArea().Rect(), (TRect{0, 0, 1920, 1080}));
    recorder.GetScreenOrigin(left, top);
    EXPECT_EQ(left, 0);
}

TEST(Monitors, TheFollowingAreaStaysOnMonitorOneOffTheOrigin) {
    REQUIRE_DISPLAY();
    const TTwoMonitors split;
    ASSERT_TRUE(split.ok);
    TXConnection connection;
    // The pointer at (20, 20) is on monitor 2, yet the area must land in the corner of monitor 1.
    XWarpPointer(connection.Get(), 0, connection.Root(), 0, 0, 0, 0, 20, 20);
    // Xlib buffers requests, so the warp has to reach the server before the recorder follows the
    // pointer.
    XSync(connection.Get(), False);

    TOrvane recorder;
    recorder.ScreenArea().SetRect({0, 0, 300, 200});
    recorder.FollowMouse();
    EXPECT_EQ(recorder.ScreenArea().Rect(), (TRect{1000, 100, 300, 200}));
}
