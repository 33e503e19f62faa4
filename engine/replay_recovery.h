// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/recovery.h"
#include "engine/run_description.h"

#include <optional>
#include <string>

namespace vidmora {

// Saves the seconds a replay run kept in Folder, whose lock is held, as a save of the replay
// at its end would have, with their sound; its pieces go once saved. None when it kept no
// frame.
std::optional<TRecoveryReport> RecoverReplay(const std::string& folder,
                                             const TRunDescription& description,
                                             const TSaveProgress& progress);

} // namespace vidmora
