// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/hot_keys.h"

#include <QSocketNotifier>
#include <QTimer>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace vidmora {

namespace {

// Turns key presses grabbed on the root window, and left clicks on a utility window, into
// callbacks. Bindings joins the fixed commands with the optional replay key, and both the grabbing
// and the matching of events start from that list. Bind and Release send the same set of grabs
// through ForEachGrab, while a socket notifier makes the Qt event loop call ReadEvents. Everything
// runs over one private connection, whose loss ends the event handling but not the program.
struct TKeyBinding {
    KeySym Key;
    unsigned int Modifiers;
    THotKey Command;
};

// Modifiers must match exactly, so Shift+Esc does not cancel. The main and the keypad Enter are
// different key symbols and need an entry each.
constexpr TKeyBinding CommandBindings[] = {
    {XK_Escape, 0, THotKey::Cancel},
    {XK_Return, ControlMask, THotKey::Accept},
    {XK_KP_Enter, ControlMask, THotKey::Accept},
    {XK_Pause, 0, THotKey::Pause},
};

// The modifier bit that Num Lock sets on this server (0 when it has none).
unsigned int NumLockMask(Display* display) {
    const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    XModifierKeymap* map = XGetModifierMapping(display);
    unsigned int mask = 0;
    // The map has eight rows of max_keypermod key codes, one row per modifier; a find in row 4
    // gives 1 << 4 = 16. Unused slots hold 0, so a missing Num Lock key, also 0, must not be
    // searched for.
    for (int modifier = 0; modifier < 8 && numLock; ++modifier)
        for (int i = 0; i < map->max_keypermod; ++i)
            if (map->modifiermap[modifier * map->max_keypermod + i] == numLock)
                mask = 1u << modifier;
    XFreeModifiermap(map);
    return mask;
}

// The key and modifiers of a key text; none for a text that names no key.
std::optional<std::pair<KeySym, unsigned int>> ParseKeyText(const std::string& text) {
    constexpr std::pair<const char*, unsigned int> ModifierNames[] = {
        {"Ctrl", ControlMask}, {"Alt", Mod1Mask}, {"Shift", ShiftMask}, {"Meta", Mod4Mask}};
    unsigned int modifiers = 0;
    std::size_t from = 0;
    // Each turn takes one modifier name up to its plus sign; what remains is the key. "Alt+F10"
    // gives Mod1Mask and then F10. An empty name, as in "+F10", stops the loop and leaves a rest
    // that is no key name.
    for (std::size_t plus; (plus = text.find('+', from)) != std::string::npos && plus > from;
         from = plus + 1) {
        const std::string name = text.substr(from, plus - from);
        bool known = false;
        for (const auto& [modifier, mask] : ModifierNames)
            if (name == modifier) {
                modifiers |= mask;
                known = true;
            }
        if (!known) return std::nullopt;
    }
    // A text that ends in a plus sign, such as "Ctrl+", has nothing left here and is refused.
    const KeySym key = from < text.size() ? XStringToKeysym(text.substr(from).c_str()) : NoSymbol;
    if (key == NoSymbol) return std::nullopt;
    return std::pair{key, modifiers};
}

} // namespace

bool IsKeyText(const std::string& text) {
    return ParseKeyText(text).has_value();
}

bool THotKeys::SetSaveReplayKey(const std::string& text) {
    // Empty text and unreadable text both clear the key, but only the unreadable one makes the
    // result false.
    const auto parsed = text.empty() ? std::nullopt : ParseKeyText(text);
    FSaveReplayKey = parsed ? text : "";
    FSaveReplay.reset();
    if (parsed) FSaveReplay = TBinding{parsed->first, parsed->second, THotKey::SaveReplay};
    return parsed || text.empty();
}

std::vector<THotKeys::TBinding> THotKeys::Bindings() const {
    std::vector<TBinding> bindings;
    for (const TKeyBinding& binding : CommandBindings)
        bindings.push_back({binding.Key, binding.Modifiers, binding.Command});
    if (FSaveReplay) bindings.push_back(*FSaveReplay);
    return bindings;
}

THotKeys::THotKeys() {
    if (!FConnection.Valid()) return;
    Display* display = FConnection.Get();
    FNumLockMask = NumLockMask(display);
    // A held key then repeats as presses without releases between them.
    XkbSetDetectableAutoRepeat(display, True, nullptr);
    XSetWindowAttributes attributes{};
    attributes.event_mask = ButtonPressMask;
    // InputOnly and never mapped here: the window shows nothing and serves to receive button
    // presses.
    FWindow = XCreateWindow(display, FConnection.Root(), -100, -100, 1, 1, 0, 0, InputOnly,
                            CopyFromParent, CWEventMask, &attributes);
    // Nothing here waits for a reply, so without the flush the requests could stay in Xlib's
    // buffer.
    XFlush(display);
    FNotifier = std::make_unique<QSocketNotifier>(ConnectionNumber(display), QSocketNotifier::Read);
    QObject::connect(FNotifier.get(), &QSocketNotifier::activated, [this] { ReadEvents(); });
}

THotKeys::~THotKeys() {
    // The notifier goes first, so that no ReadEvents starts during the teardown; a call still
    // pending from Bind is dropped with it, as it is the timer's context.
    FNotifier.reset();
    Release();
    if (FWindow && FConnection.Valid()) XDestroyWindow(FConnection.Get(), FWindow);
}

void THotKeys::ForEachGrab(const std::function<void(int, unsigned int)>& action) {
    Display* display = FConnection.Get();
    // The server compares the modifier state exactly, so each binding is grabbed once per state of
    // the two locks: Ctrl+Enter also as Ctrl+Caps Lock+Enter, and so on. Without a Num Lock bit
    // the last two repeat the first two.
    const unsigned int locks[] = {0, LockMask, FNumLockMask, LockMask | FNumLockMask};
    for (const TBinding& binding : Bindings()) {
        const KeyCode code = XKeysymToKeycode(display, binding.Key);
        // A key symbol missing from the keyboard gives code 0, which XGrabKey takes as AnyKey and
        // would grab the whole keyboard.
        if (!code) continue;
        for (const unsigned int lock : locks)
            action(code, binding.Modifiers | lock);
    }
}

bool THotKeys::Bind() {
    if (FBound || !FConnection.Valid()) return FBound;
    ForEachGrab([this](int code, unsigned int modifiers) {
        XGrabKey(FConnection.Get(), code, modifiers, FConnection.Root(), False, GrabModeAsync,
                 GrabModeAsync);
    });
    // Set even if some grabs fail, so that Release gives back those that succeeded.
    FBound = true;
    // XGrabKey has no reply; a key held by another program shows only as an error, which this
    // round trip brings in.
    const bool failed = FConnection.SyncFailed();
    // The sync may have queued events that the socket will not announce again.
    QTimer::singleShot(0, FNotifier.get(), [this] { ReadEvents(); });
    return !failed;
}

void THotKeys::Release() {
    if (!FBound) return;
    // Cleared before the connection is checked, so the object counts as released even when the
    // server is gone.
    FBound = false;
    if (!FConnection.Valid()) return; // a server that is gone holds no grabs
    ForEachGrab([this](int code, unsigned int modifiers) {
        XUngrabKey(FConnection.Get(), code, modifiers, FConnection.Root());
    });
    // Makes the server process the releases before returning; the result does not matter here.
    FConnection.SyncFailed();
}

void THotKeys::ReadEvents() {
    Display* display = FConnection.Get();
    // Validity is checked on every turn because the connection can break while events are being
    // read.
    while (FConnection.Valid() && XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ButtonPress && event.xbutton.window == FWindow &&
            event.xbutton.button == Button1) {
            if (OnLeftButtonDown) OnLeftButtonDown();
            continue;
        }
        if (event.type == KeyRelease && event.xkey.keycode == FHeldKey) FHeldKey = 0;
        // Presses still queued after a Release are dropped here.
        if (event.type != KeyPress || !FBound) continue;
        // A command runs once per press, however long the key is held.
        if (event.xkey.keycode == FHeldKey) continue;
        FHeldKey = event.xkey.keycode;
        const KeySym key =
            XkbKeycodeToKeysym(display, static_cast<KeyCode>(event.xkey.keycode), 0, 0);
        // The lock bits are removed again to match the table: Ctrl with Caps Lock arrives as 4 | 2
        // = 6 and is compared as 4.
        const unsigned int modifiers = event.xkey.state & ~(LockMask | FNumLockMask);
        // Bindings returns a fresh list, so a callback may change the replay key without
        // disturbing this loop.
        for (const TBinding& binding : Bindings())
            if (binding.Key == key && binding.Modifiers == modifiers && OnHotKey)
                OnHotKey(binding.Command);
    }
    // The socket of a lost connection stays readable for good.
    if (FConnection.Lost()) FNotifier->setEnabled(false);
}

} // namespace vidmora
