// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/window_at_point.h"

#include "platform/x11/display.h"

#include <X11/Xlib.h>

namespace vidmora {

// Descends from the root one level per pass, asking the server which child holds the point, then
// turns the last window reached into an outer rectangle in root coordinates.
std::optional<TScreenWindow> WindowFromPoint(int x, int y) {
    auto shared = SharedXConnection();
    if (!shared.Connection.Valid()) return std::nullopt;
    Display* display = shared.Connection.Get();
    const Window root = shared.Connection.Root();

    // Step down through the mapped children that contain the point.
    Window window = root;
    for (;;) {
        int localX = 0, localY = 0;
        Window child = None;
        if (!XTranslateCoordinates(display, root, window, x, y, &localX, &localY, &child) ||
            child == None)
            break;
        XWindowAttributes attributes;
        // A child that is not viewable, or whose attributes can't be read, ends the descent; its
        // parent stays the answer.
        if (!XGetWindowAttributes(display, child, &attributes) ||
            attributes.map_state != IsViewable)
            break;
        window = child;
    }

    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return std::nullopt;
    int screenX = 0, screenY = 0;
    Window child = None;
    // Attributes give a position relative to the parent, so the window's own (0, 0) is translated
    // to the root instead. That corner lies inside the border: at 50 with border 2 and width 100,
    // Left is 48 and Width 104.
    XTranslateCoordinates(display, window, root, 0, 0, &screenX, &screenY, &child);
    const int border = attributes.border_width;
    return TScreenWindow{window,
                         TRect{screenX - border, screenY - border, attributes.width + 2 * border,
                               attributes.height + 2 * border}};
}

} // namespace vidmora
