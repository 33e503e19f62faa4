// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps the screen of $DISPLAY changing until it is ended: a square of 160 x 160 pixels,
// of a new colour each time, moves across the screen every 16 ms (60 times a second) over
// whatever the root window shows. The recorder then finds something drawn into a whole-screen
// area at every frame and grabs each one, as on a screen in use. Driven by scripts/bench.
#include <X11/Xlib.h>
#include <chrono>
#include <cstdio>
#include <thread>

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "screen_motion: no X display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const int width = DisplayWidth(display, screen), height = DisplayHeight(display, screen);
    constexpr int Side = 160, Step = 8;
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    const Window square =
        XCreateWindow(display, RootWindow(display, screen), 0, 0, Side, Side, 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
    XMapRaised(display, square);
    auto next = std::chrono::steady_clock::now();
    for (unsigned long frame = 0;; ++frame) {
        const int x = static_cast<int>(frame * Step % (width - Side));
        const int y = static_cast<int>(frame * Step / (width - Side) * Side % (height - Side));
        XMoveWindow(display, square, x, y);
        XSetWindowBackground(display, square, (frame * 0x10305u) & 0xFFFFFFu);
        XClearWindow(display, square);
        XSync(display, False);
        next += std::chrono::milliseconds(16);
        std::this_thread::sleep_until(next);
    }
}
