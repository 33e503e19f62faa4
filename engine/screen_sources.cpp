// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/screen_sources.h"

#include "platform/portal/portal_screen_source.h"
#include "platform/x11/x11_screen_source.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace vidmora {

namespace {

// -1 until chosen.
std::atomic<int> Chosen{-1};

} // namespace

// An empty WAYLAND_DISPLAY counts as unset, and the session type then decides.
TScreenSourceKind DesktopScreenSourceKind() {
    const char* display = std::getenv("WAYLAND_DISPLAY");
    const char* session = std::getenv("XDG_SESSION_TYPE");
    const bool wayland = (display && *display) || (session && std::strcmp(session, "wayland") == 0);
    return wayland ? TScreenSourceKind::Portal : TScreenSourceKind::X11;
}

void ChooseScreenSource(TScreenSourceKind kind) {
    Chosen = static_cast<int>(kind);
}

// One read into a local lets the test and the cast see the same value. The desktop's kind is not
// stored, so the environment is looked at on each call until a choice is made.
TScreenSourceKind ChosenScreenSource() {
    const int chosen = Chosen;
    return chosen < 0 ? DesktopScreenSourceKind() : static_cast<TScreenSourceKind>(chosen);
}

std::optional<TScreenSourceKind> ScreenSourceNamed(const std::string& name) {
    if (name == "x11") return TScreenSourceKind::X11;
    if (name == "portal") return TScreenSourceKind::Portal;
    return std::nullopt;
}

// The X11 source is made when a thread first gets here and ends with that thread, so the reference
// must not outlive it or be handed to another thread.
TScreenSource& ThisThreadScreenSource() {
    if (ChosenScreenSource() == TScreenSourceKind::Portal) return TPortalScreenSource::Shared();
    thread_local TX11ScreenSource source;
    return source;
}

} // namespace vidmora
