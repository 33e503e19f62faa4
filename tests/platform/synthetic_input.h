// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/x11/display.h"

// Mouse and keyboard input made by the X server through XTest, as if a user gave it: the
// server routes it like real input (grabs, the window under the pointer). Each call returns
// once the server has taken the input.
class TSyntheticInput {
public:
    bool Valid() const { return FConnection.Valid(); }
    void MoveTo(int x, int y);
    void Press(unsigned int button = 1);
    void Release(unsigned int button = 1);
    // Presses and releases the key, with Ctrl held down when Control.
    void Key(unsigned long keySym, bool control = false);
    // What a key held down sends: Presses presses (the first and its repeats), then a release.
    void HoldKey(unsigned long keySym, int presses);

private:
    void Sync();
    vidmora::TXConnection FConnection;
};

// Whether another program could grab the key (without modifiers) on the root window now.
bool OthersCanGrabKey(unsigned long keySym);

// A left-button press sent straight to Window, as the server would send it to a window
// under the pointer.
void SendLeftPress(unsigned long window);
