// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace vidmora {

// Moves File into the desktop's trash, as file managers do, by the freedesktop.org rules: the
// trash in the user's data folder for a file on its file system; on another file system
// $topdir/.Trash/$uid when $topdir/.Trash is a sticky folder, not a link, else
// $topdir/.Trash-$uid when it is a folder of the user's, 0700, not a link (either made 0700
// when missing); else the home trash, copied into. The trash remembers where the file came
// from. True with PathInTrash where it lies now; false with Problem, the file left where it
// was.
bool MoveToDesktopTrash(const std::string& file, std::string& pathInTrash, std::string& problem);

} // namespace vidmora
