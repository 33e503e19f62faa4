// SPDX-License-Identifier: GPL-3.0-or-later
#include "test_window.h"

#include <X11/Xlib.h>

// Puts a striped X11 window on the screen and paints it once, so that its pixels can be predicted
// from a column number. The constructor maps the window, waits for its exposure and then paints
// through ColourAt, the same function that tells callers which colour to expect. Without a display
// connection FWindow stays 0 and the destructor does nothing.
TTestWindow::TTestWindow(const vidmora::TRect& bounds, std::vector<std::uint32_t> stripeColours,
                         unsigned long parent)
    : FBounds(bounds), FColours(std::move(stripeColours)) {
    if (!FConnection.Valid()) return;
    Display* display = FConnection.Get();
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = 0;
    FWindow = XCreateWindow(display, parent ? parent : FConnection.Root(), bounds.Left, bounds.Top,
                            bounds.Width, bounds.Height, 0, CopyFromParent, InputOutput,
                            CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XSelectInput(display, FWindow, ExposureMask);
    XMapRaised(display, FWindow);
    // Draw once the server says the window is on the screen.
    XEvent event;
    XWindowEvent(display, FWindow, ExposureMask, &event);
    GC gc = XCreateGC(display, FWindow, 0, nullptr);
    for (int x = 0; x < bounds.Width; ++x) {
        XSetForeground(display, gc, ColourAt(x));
        XDrawLine(display, FWindow, gc, x, 0, x, bounds.Height - 1);
    }
    XFreeGC(display, gc);
    XSync(display, False);
}

TTestWindow::~TTestWindow() {
    if (!FWindow) return;
    XDestroyWindow(FConnection.Get(), FWindow);
    XSync(FConnection.Get(), False);
}

std::uint32_t TTestWindow::ColourAt(int x) const {
    // Rounds up so that x / stripeWidth stays inside the list: 10 columns in 3 colours give
    // stripes of 4, 4 and 2. The list must not be empty.
    const int stripeWidth =
        (FBounds.Width + static_cast<int>(FColours.size()) - 1) / static_cast<int>(FColours.size());
    return FColours[x / stripeWidth];
}
