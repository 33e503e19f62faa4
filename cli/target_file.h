// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/avi/media_container.h"

#include <optional>
#include <string>

namespace vidmora {

// The kind of file the extension of FileName names, whatever its case; none for another.
std::optional<TContainer> ContainerOfExtension(const std::string& fileName);

// Empty when --output File can be recorded into; otherwise why not: an extension of no kind
// the recorder writes, a name longer than a file system holds, a folder that is not there, or
// a file that is there already (unless Overwrite).
std::string OutputProblem(const std::string& file, bool overwrite);

// Makes Folder with its missing parents; empty when it is there then, else why not.
std::string MakeFolder(const std::string& folder);

// File as an absolute path, so that a recovery started elsewhere finds the same place (a
// trailing "/" stays).
std::string AbsolutePath(const std::string& file);

} // namespace vidmora
