// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/monitors.h"

#include "platform/x11/display.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace vidmora {

// Lists the monitor rectangles in root window coordinates and derives the desktop's bounds from
// them, asking the server anew on each call. Monitors holds the shared connection's lock until it
// returns, so a caller must not already hold that lock, or the thread would block on itself.
std::vector<TRect> Monitors() {
    auto shared = SharedXConnection();
    std::vector<TRect> monitors;
    if (!shared.Connection.Valid()) return monitors;
    Display* display = shared.Connection.Get();
    const Window root = shared.Connection.Root();

    int eventBase = 0, errorBase = 0;
    if (XRRQueryExtension(display, &eventBase, &errorBase)) {
        int count = 0;
        // True limits the answer to active monitors.
        if (XRRMonitorInfo* info = XRRGetMonitors(display, root, True, &count)) {
            for (int i = 0; i < count; ++i) {
                const TRect rect{info[i].x, info[i].y, info[i].width, info[i].height};
                // Inserting at the front keeps the others in order: A, B, C with B primary becomes
                // B, A, C.
                if (info[i].primary)
                    monitors.insert(monitors.begin(), rect);
                else
                    monitors.push_back(rect);
            }
            XRRFreeMonitors(info);
        }
    }
    // Reached without XRandR as well as with an empty answer.
    if (monitors.empty()) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, root, &attributes))
            monitors.push_back(TRect{0, 0, attributes.width, attributes.height});
    }
    return monitors;
}

TRect DesktopRect() {
    return BoundingRect(Monitors());
}

} // namespace vidmora
