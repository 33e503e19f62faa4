// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace vidmora {

// The folder part of a path: its text up to and including its last "/", empty when it
// holds none ("/home/a/Videos" gives "/home/a/").
std::string FolderPart(const std::string& path);

} // namespace vidmora
