// SPDX-License-Identifier: GPL-3.0-or-later
#include "synthetic_input.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

// Turns mouse and key calls into XTest requests on one X connection, with two helpers that open
// connections of their own to try a key grab and to send an event. Xlib queues requests, so the
// input methods end in Sync, which sends them and waits until the server has processed them.
void TSyntheticInput::Sync() {
    XSync(FConnection.Get(), False);
}

void TSyntheticInput::MoveTo(int x, int y) {
    // Screen -1 means the one the pointer is on.
    XTestFakeMotionEvent(FConnection.Get(), -1, x, y, CurrentTime);
    Sync();
}

void TSyntheticInput::Press(unsigned int button) {
    XTestFakeButtonEvent(FConnection.Get(), button, True, CurrentTime);
    Sync();
}

void TSyntheticInput::Release(unsigned int button) {
    XTestFakeButtonEvent(FConnection.Get(), button, False, CurrentTime);
    Sync();
}

void TSyntheticInput::Key(unsigned long keySym, bool control) {
    Display* display = FConnection.Get();
    const KeyCode controlKey = XKeysymToKeycode(display, XK_Control_L);
    const KeyCode key = XKeysymToKeycode(display, keySym);
    // Ctrl goes down before the key and up after it, so both the key's press and its release carry
    // the modifier.
    if (control) XTestFakeKeyEvent(display, controlKey, True, CurrentTime);
    XTestFakeKeyEvent(display, key, True, CurrentTime);
    XTestFakeKeyEvent(display, key, False, CurrentTime);
    if (control) XTestFakeKeyEvent(display, controlKey, False, CurrentTime);
    Sync();
}

void TSyntheticInput::HoldKey(unsigned long keySym, int presses) {
    Display* display = FConnection.Get();
    const KeyCode key = XKeysymToKeycode(display, keySym);
    // No releases in between; with zero presses a lone release is sent.
    for (int i = 0; i < presses; ++i)
        XTestFakeKeyEvent(display, key, True, CurrentTime);
    XTestFakeKeyEvent(display, key, False, CurrentTime);
    Sync();
}

bool OthersCanGrabKey(unsigned long keySym) {
    vidmora::TXConnection other;
    const KeyCode key = XKeysymToKeycode(other.Get(), keySym);
    XGrabKey(other.Get(), key, 0, other.Root(), False, GrabModeAsync, GrabModeAsync);
    // A refused grab is reported as an asynchronous error, so it shows only after a sync. A
    // separate connection is needed because a client's own grabs don't conflict with each other.
    if (other.SyncFailed()) return false;
    XUngrabKey(other.Get(), key, 0, other.Root());
    XSync(other.Get(), False);
    return true;
}

void SendLeftPress(unsigned long window) {
    vidmora::TXConnection sender;
    XEvent event{};
    event.xbutton.type = ButtonPress;
    event.xbutton.window = window;
    event.xbutton.root = sender.Root();
    event.xbutton.button = Button1;
    event.xbutton.same_screen = True;
    // Without propagation, only clients that selected button presses on this very window receive
    // it.
    XSendEvent(sender.Get(), window, False, ButtonPressMask, &event);
    XSync(sender.Get(), False);
}
