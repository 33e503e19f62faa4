#pragma once

#include <string>

namespace vidmora {

// Moves File into the desktop's trash, as file managers do (the freedesktop.org trash of its
// file system, else the one in the user's data folder), which remembers where it came from.
// True with PathInTrash where it lies now; false with Problem, the file left where it was.
bool MoveToDesktopTrash(const std::string& file, std::string& pathInTrash, std::string& problem);

} // namespace vidmora
