// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace vidmora {

// The user's diagnostic log: $XDG_STATE_HOME/vidmora/vidmora.log (~/.local/state/... by
// default), readable by the user alone. What went wrong is written there with the libraries'
// own texts, so that a failure can be understood after its message has gone.
std::string DiagnosticLogPath();

// Appends Text as one line, after the time and the process id. Past 256 kB the log becomes
// vidmora.log.1 (replacing the one before) and a new one is begun. Safe from any thread; a log
// that cannot be written is left alone.
void LogDiagnostic(const std::string& text);

} // namespace vidmora
