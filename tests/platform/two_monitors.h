// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdlib>
#include <string>

// Splits the test screen into two monitors for the life of the object: LEFT, 1000 x 1080 at
// the desktop's origin, and RIGHT, 920 x 600 at (1000, 100). The primary one (listed first)
// is RIGHT unless LeftPrimary.
struct TTwoMonitors {
    explicit TTwoMonitors(bool leftPrimary = false) {
        const std::string left = leftPrimary ? "'*LEFT'" : "LEFT";
        const std::string right = leftPrimary ? "RIGHT" : "'*RIGHT'";
        ok = std::system(("xrandr --setmonitor " + left + " 1000/260x1080/280+0+0 screen && " +
                          "xrandr --setmonitor " + right + " 920/240x600/160+1000+100 none")
                             .c_str()) == 0;
    }
    ~TTwoMonitors() { std::system("xrandr --delmonitor RIGHT; xrandr --delmonitor LEFT"); }
    bool ok;
};
