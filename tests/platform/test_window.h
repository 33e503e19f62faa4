// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/core/rect.h"
#include "platform/x11/display.h"

#include <cstdint>
#include <vector>

// A window of plain-coloured vertical stripes, shown at a fixed place on the test display
// (there is no window manager to move it), drawn and flushed before the constructor returns.
// Bounds are relative to Parent, the root window when Parent is 0.
class TTestWindow {
public:
    TTestWindow(const vidmora::TRect& bounds, std::vector<std::uint32_t> stripeColours,
                unsigned long parent = 0);
    ~TTestWindow();

    unsigned long Handle() const { return FWindow; }
    // The 0xRRGGBB colour the window shows at its column X.
    std::uint32_t ColourAt(int x) const;

private:
    vidmora::TXConnection FConnection;
    vidmora::TRect FBounds;
    std::vector<std::uint32_t> FColours;
    unsigned long FWindow = 0;
};

// Skips the test when there is no X server to run it on.
#define REQUIRE_DISPLAY()                                                                          \
    do {                                                                                           \
        if (!vidmora::TXConnection().Valid()) GTEST_SKIP() << "no X display";                      \
    } while (false)
