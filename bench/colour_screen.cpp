// SPDX-License-Identifier: GPL-3.0-or-later
// Shows on $DISPLAY the picture the Wayland tests' colour window shows on its desktop
// (tests/wayland/colour_window.c, "cycle"), so that a benchmark records the same on both: the
// whole screen in one of three colours, a new one every second, with a block over its middle
// ninth, and a white square of 16 pixels moving in the top-left corner at every refresh (60 times
// a second). Driven by scripts/bench --wayland; runs until it is ended.
#include <X11/Xlib.h>
#include <chrono>
#include <cstdio>
#include <thread>

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "colour_screen: no X display\n");
        return 1;
    }
    const unsigned long backgrounds[] = {0xC03020, 0x20A040, 0x3050C0};
    constexpr unsigned long Block = 0xF0F0F0, Square = 0xFFFFFF;
    constexpr int Corner = 64;
    const int screen = DefaultScreen(display);
    const int width = DisplayWidth(display, screen), height = DisplayHeight(display, screen);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    const Window window =
        XCreateWindow(display, RootWindow(display, screen), 0, 0, width, height, 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
    XMapRaised(display, window);
    const GC gc = XCreateGC(display, window, 0, nullptr);
    const auto fill = [&](unsigned long colour, int x, int y, int w, int h) {
        XSetForeground(display, gc, colour);
        XFillRectangle(display, window, gc, x, y, w, h);
    };
    const auto start = std::chrono::steady_clock::now();
    auto next = start;
    int shownPhase = -1;
    for (unsigned long frame = 0;; ++frame) {
        const int phase = static_cast<int>(
            std::chrono::duration_cast<std::chrono::seconds>(next - start).count() % 3);
        if (phase != shownPhase) {
            fill(backgrounds[phase], 0, 0, width, height);
            fill(Block, width / 3, height / 3, width / 3, height / 3);
            shownPhase = phase;
        }
        fill(backgrounds[phase], 0, 0, Corner, Corner);
        fill(Square, static_cast<int>(frame * 4 % (Corner - 16)), 24, 16, 16);
        XSync(display, False);
        next += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(next);
    }
}
