// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/core/screen_source.h"

#include <optional>
#include <string>

namespace vidmora {

// The screen sources the recorder can grab from.
enum class TScreenSourceKind { X11, Portal };

// The source for this desktop: the portal in a Wayland session ($WAYLAND_DISPLAY set, or
// $XDG_SESSION_TYPE wayland), the X server otherwise.
TScreenSourceKind DesktopScreenSourceKind();

// Chooses the source for the rest of the process (before the first grab); without a choice
// the desktop's is used.
void ChooseScreenSource(TScreenSourceKind kind);
TScreenSourceKind ChosenScreenSource();

// "x11" or "portal"; nothing for another name.
std::optional<TScreenSourceKind> ScreenSourceNamed(const std::string& name);

// The source that grabs on the calling thread: the X server through a connection of this
// thread's own, or the process's one screen cast.
TScreenSource& ThisThreadScreenSource();

} // namespace vidmora
