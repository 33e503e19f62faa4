// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/screen_grab.h"

#include "test_window.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace vidmora;

namespace {

const std::vector<std::uint32_t> Stripes = {0xFF0000, 0x00FF00, 0x0000FF,
                                            0x123456, 0xFFFFFF, 0x000000};

std::uint32_t PixelAt(const TBitmap& bitmap, int x, int y) {
    const std::uint8_t* p = bitmap.ScanLine(y) + 4 * x;
    return (p[2] << 16) | (p[1] << 8) | p[0];
}

// Checks every pixel of Grabbed against the window for the columns inside it and black
// elsewhere; Invert flips the window's colours.
void ExpectWindowPixels(const TBitmap& grabbed, const TTestWindow& window, int windowColumnOfZero,
                        int windowWidth, bool invert) {
    for (int y = 0; y < grabbed.Height(); ++y)
        for (int x = 0; x < grabbed.Width(); ++x) {
            const int column = windowColumnOfZero + x;
            std::uint32_t expected = 0;
            if (column < windowWidth) expected = window.ColourAt(column) ^ (invert ? 0xFFFFFF : 0);
            ASSERT_EQ(PixelAt(grabbed, x, y), expected) << "at " << x << "," << y;
        }
}

// An Xvfb of the test's own with Options, on a display number that is free, ended with the
// object; Display is its name, empty when it did not come up.
class TOwnXvfb {
public:
    explicit TOwnXvfb(const std::vector<std::string>& options) {
        int number = 600 + getpid() % 300;
        const auto taken = [](int display) {
            char socket[64], lock[64];
            std::snprintf(socket, sizeof socket, "/tmp/.X11-unix/X%d", display);
            std::snprintf(lock, sizeof lock, "/tmp/.X%d-lock", display);
            return access(socket, F_OK) == 0 || access(lock, F_OK) == 0;
        };
        while (taken(number))
            ++number;
        char name[16];
        std::snprintf(name, sizeof name, ":%d", number);
        // No reset when the last client leaves (the probe below is one), as on the shared
        // display: the grabber should meet the server as the probe left it.
        std::vector<std::string> words{"Xvfb",       name,       "-screen",   "0",
                                       "640x480x24", "-noreset", "-nolisten", "tcp"};
        words.insert(words.end(), options.begin(), options.end());
        FPid = fork();
        if (FPid == 0) {
            std::vector<char*> arguments;
            for (std::string& word : words)
                arguments.push_back(word.data());
            arguments.push_back(nullptr);
            dup2(open("/dev/null", O_WRONLY), STDERR_FILENO);
            execvp("Xvfb", arguments.data());
            _exit(127);
        }
        for (int tries = 0; FPid > 0 && tries < 100 && Display.empty(); ++tries) {
            if (::Display* display = XOpenDisplay(name)) {
                XCloseDisplay(display);
                Display = name;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
    }
    ~TOwnXvfb() {
        if (FPid <= 0) return;
        kill(FPid, SIGTERM);
        waitpid(FPid, nullptr, 0);
    }
    std::string Display;

private:
    pid_t FPid = -1;
};

} // namespace

TEST(ScreenGrab, CopiesAndInvertsAWindowOfKnownColours) {
    REQUIRE_DISPLAY();
    const TTestWindow window({200, 150, 120, 40}, Stripes);
    for (bool sharedMemory : {true, false}) {
        TScreenGrabber grabber(sharedMemory);
        ASSERT_TRUE(grabber.Valid());
        EXPECT_EQ(grabber.UsesSharedMemory(), sharedMemory);
        TBitmap frame;
        ASSERT_TRUE(grabber.Grab({200, 150, 120, 40}, frame));
        EXPECT_EQ(frame.Width(), 120);
        EXPECT_EQ(frame.PixelFormat(), pf32bit);
        ExpectWindowPixels(frame, window, 0, 120, false);
        const std::uint8_t fourthByte = frame.ScanLine(0)[3];

        ASSERT_TRUE(grabber.Grab({200, 150, 120, 40}, frame, TRasterOp::InvertedCopy));
        ExpectWindowPixels(frame, window, 0, 120, true);
        // Inverting flips every bit, the fourth byte's too.
        EXPECT_EQ(frame.ScanLine(0)[3], static_cast<std::uint8_t>(~fourthByte));

        // A smaller grab inside the same window, after the segment was made for another size.
        ASSERT_TRUE(grabber.Grab({230, 160, 50, 10}, frame));
        ExpectWindowPixels(frame, window, 30, 120, false);
    }
}

TEST(ScreenGrab, PartsOutsideTheScreenComeOutBlack) {
    REQUIRE_DISPLAY();
    const TTestWindow window({1920 - 60, 1080 - 20, 60, 20}, Stripes);
    TScreenGrabber grabber;
    TBitmap frame;
    for (TRasterOp op : {TRasterOp::Copy, TRasterOp::InvertedCopy}) {
        // Reaches 40 pixels past the right edge and 10 past the bottom.
        ASSERT_TRUE(grabber.Grab({1920 - 60, 1080 - 20, 100, 30}, frame, op));
        ASSERT_EQ(frame.Width(), 100);
        ASSERT_EQ(frame.Height(), 30);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 100; ++x) {
                std::uint32_t expected = 0;
                if (x < 60 && y < 20)
                    expected = window.ColourAt(x) ^ (op == TRasterOp::InvertedCopy ? 0xFFFFFF : 0);
                ASSERT_EQ(PixelAt(frame, x, y), expected) << "at " << x << "," << y;
            }
    }
    // Wholly off the screen, also to the left and above: black, no failure.
    ASSERT_TRUE(grabber.Grab({-500, -300, 64, 32}, frame));
    EXPECT_EQ(PixelAt(frame, 10, 10), 0u);
    ASSERT_TRUE(grabber.Grab({-10, -5, 20, 10}, frame));
    EXPECT_EQ(PixelAt(frame, 0, 0), 0u);
}

TEST(ScreenGrab, KeptFramesKeepTheirPixels) {
    REQUIRE_DISPLAY();
    TBitmap first, second;
    {
        TScreenGrabber grabber;
        {
            const TTestWindow red({400, 400, 32, 16}, {0xFF0000});
            ASSERT_TRUE(grabber.Grab({400, 400, 32, 16}, first));
        }
        const TTestWindow blue({400, 400, 32, 16}, {0x0000FF});
        ASSERT_TRUE(grabber.Grab({400, 400, 32, 16}, second));
        TBitmap reused = first; // a third frame while two are held, into a bitmap shared with one
        ASSERT_TRUE(grabber.Grab({400, 400, 32, 16}, reused));
        EXPECT_EQ(PixelAt(reused, 5, 5), 0x0000FFu);
    }
    // Both frames outlive the grabber, each with the screen as it was when it was taken.
    EXPECT_EQ(PixelAt(first, 5, 5), 0xFF0000u);
    EXPECT_EQ(PixelAt(second, 5, 5), 0x0000FFu);

    // Writing to a frame changes that frame only.
    TBitmap copy = second;
    copy.ScanLine(0)[0] = 0x12;
    EXPECT_EQ(PixelAt(second, 0, 0), 0x0000FFu);
}

TEST(ScreenGrab, TellsWhetherSomethingWasDrawnIntoTheAreaSinceItsLastGrab) {
    REQUIRE_DISPLAY();
    const TRect area{300, 300, 100, 60};
    TScreenGrabber grabber;
    TBitmap frame;
    EXPECT_TRUE(grabber.ChangedSinceLastGrab(area)) << "before the first grab";
    ASSERT_TRUE(grabber.Grab(area, frame));
    EXPECT_TRUE(grabber.ChangedRowsOfLastGrab().IsEvery()) << "the first grab";
    EXPECT_FALSE(grabber.ChangedSinceLastGrab(area)) << "nothing drawn";
    EXPECT_TRUE(grabber.ChangedSinceLastGrab({300, 300, 100, 61})) << "another area";

    // Each window is drawn and taken away again between two grabs.
    struct Case {
        const char* what;
        TRect window;
        bool changed;
        std::vector<TRowSpan> rows; // of the second grab, from the area's top
    };
    for (const Case& c :
         std::vector<Case>{{"a window inside", {320, 310, 20, 20}, true, {{10, 30}}},
                           {"a window over the corner", {390, 350, 30, 30}, true, {{50, 60}}},
                           {"a window beside", {410, 300, 40, 60}, false, {}},
                           {"a window above", {300, 200, 100, 99}, false, {}}}) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(grabber.Grab(area, frame));
        {
            const TTestWindow window(c.window, {0x336699});
            EXPECT_EQ(grabber.ChangedSinceLastGrab(area), c.changed);
        }
        // Told until the next grab, also after the window is gone again.
        EXPECT_EQ(grabber.ChangedSinceLastGrab(area), c.changed);
        ASSERT_TRUE(grabber.Grab(area, frame));
        EXPECT_FALSE(grabber.ChangedRowsOfLastGrab().IsEvery());
        EXPECT_EQ(grabber.ChangedRowsOfLastGrab().Spans(), c.rows);
        EXPECT_FALSE(grabber.ChangedSinceLastGrab(area));
    }

    // What is drawn while nobody asks counts for the next grab all the same.
    {
        const TTestWindow window({300, 340, 100, 5}, {0x996633});
        ASSERT_TRUE(grabber.Grab(area, frame));
    }
    ASSERT_TRUE(grabber.Grab(area, frame));
    EXPECT_EQ(grabber.ChangedRowsOfLastGrab().Spans(), (std::vector<TRowSpan>{{40, 45}}));
    ASSERT_TRUE(grabber.Grab({300, 300, 100, 61}, frame));
    EXPECT_TRUE(grabber.ChangedRowsOfLastGrab().IsEvery()) << "another area";
}

// A server without the DAMAGE extension cannot tell what changed: every grab counts as needed.
TEST(ScreenGrab, WithoutDamageEveryAreaCountsAsChanged) {
    const TOwnXvfb server({"-extension", "DAMAGE", "+extension", "MIT-SHM"});
    if (server.Display.empty()) GTEST_SKIP() << "no Xvfb of our own";
    const char* shared = std::getenv("DISPLAY");
    const std::string before = shared ? shared : "";
    setenv("DISPLAY", server.Display.c_str(), 1);
    {
        const TRect area{10, 10, 100, 60};
        TScreenGrabber grabber;
        ASSERT_TRUE(grabber.Valid());
        TBitmap frame;
        for (int grab = 0; grab < 3; ++grab) {
            ASSERT_TRUE(grabber.Grab(area, frame));
            EXPECT_TRUE(grabber.ChangedSinceLastGrab(area)) << "after grab " << grab;
            EXPECT_TRUE(grabber.ChangedRowsOfLastGrab().IsEvery()) << "after grab " << grab;
        }
    }
    setenv("DISPLAY", before.c_str(), 1);
}
