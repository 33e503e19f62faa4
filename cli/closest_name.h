// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace vidmora {

// The name of Names a mistyped Name most likely meant: the nearest by edits (a letter added,
// left out, changed or two swapped; case does not count), when it is near enough to be a
// typing mistake. Empty when none is.
std::string ClosestName(const std::string& name, const std::vector<std::string>& names);

} // namespace vidmora
