// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/x11/display.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QSocketNotifier;

namespace vidmora {

// The keys of the recorder's commands while they are bound.
enum class THotKey { Cancel, Accept, Pause, SaveReplay };

// Whether Text names a key with modifiers as Qt's portable key texts do ("Alt+F10",
// "Ctrl+Shift+S"): Ctrl, Alt, Shift and Meta, then an X key name.
bool IsKeyText(const std::string& text);

// System-wide keys: Esc (cancel), Ctrl+Enter (accept), Pause and, when set, the key that saves
// a replay, grabbed on the root window
// so that they reach the recorder whichever window has the focus. While they are bound no
// other program sees them; Release gives them back. With the keys comes an unmapped utility
// window of the same connection, whose left-button presses are reported as well.
//
// Events arrive through the Qt event loop of the thread that made the object, which is also
// the thread that must bind and release.
class THotKeys {
public:
    THotKeys();
    ~THotKeys();
    THotKeys(const THotKeys&) = delete;
    THotKeys& operator=(const THotKeys&) = delete;

    std::function<void(THotKey)> OnHotKey;
    std::function<void()> OnLeftButtonDown;

    // Grabs the keys (with any state of Caps Lock and Num Lock); false when there is no X
    // server or another program holds one of them (the keys it could grab stay bound).
    bool Bind();
    void Release();
    // The key of SaveReplay from the next Bind on (a key text as IsKeyText takes; empty for
    // none); false, with none, for a text that names no key.
    bool SetSaveReplayKey(const std::string& text);
    const std::string& SaveReplayKey() const { return FSaveReplayKey; }
    bool Bound() const { return FBound; }
    // The utility window; 0 without an X server.
    unsigned long Window() const { return FWindow; }

private:
    void ReadEvents();
    void ForEachGrab(const std::function<void(int keyCode, unsigned int modifiers)>& action);

    struct TBinding {
        unsigned long Key; // KeySym
        unsigned int Modifiers;
        THotKey Command;
    };
    std::vector<TBinding> Bindings() const;

    TXConnection FConnection;
    std::string FSaveReplayKey;
    std::optional<TBinding> FSaveReplay;
    unsigned long FWindow = 0;
    unsigned int FNumLockMask = 0;
    bool FBound = false;
    unsigned int FHeldKey = 0; // the key code of the bound key that is down
    std::unique_ptr<QSocketNotifier> FNotifier;
};

} // namespace vidmora
