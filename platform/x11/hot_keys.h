#pragma once

#include "platform/x11/display.h"

#include <functional>
#include <memory>

class QSocketNotifier;

namespace vidmora {

// The keys of the recorder's commands while they are bound.
enum class THotKey { Cancel, Accept, Pause };

// System-wide keys: Esc (cancel), Ctrl+Enter (accept) and Pause, grabbed on the root window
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
    bool Bound() const { return FBound; }
    // The utility window; 0 without an X server.
    unsigned long Window() const { return FWindow; }

private:
    void ReadEvents();
    void ForEachGrab(const std::function<void(int keyCode, unsigned int modifiers)>& action);

    TXConnection FConnection;
    unsigned long FWindow = 0;
    unsigned int FNumLockMask = 0;
    bool FBound = false;
    unsigned int FHeldKey = 0; // the key code of the bound key that is down
    std::unique_ptr<QSocketNotifier> FNotifier;
};

} // namespace vidmora
