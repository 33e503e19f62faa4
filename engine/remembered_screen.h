// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace vidmora {

// The desktop's screen cast choice kept across runs of the programs ("Remember this screen",
// vidmora-rec --remember-screen): the portal's restore token in the file "screen-token" beside
// the settings ($XDG_CONFIG_HOME/vidmora, or ~/.config/vidmora), readable by its user only.

// Has the portal keep the choice of the screen for later runs, and brings back the one kept
// by an earlier run, if any. Before the first command that needs the screen.
void RememberScreen();

// Keeps the portal's token of this run's choice for the next run (nothing where there is none).
void KeepRememberedScreen();

} // namespace vidmora
