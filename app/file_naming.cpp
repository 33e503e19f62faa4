// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/file_naming.h"

namespace vidmora {

// Keeps the slash, so a file name can be appended directly; "clip.avi" gives an empty string.
std::string FolderPart(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace vidmora
