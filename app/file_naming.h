#pragma once

#include <string>

namespace vidmora {

// The folder part of a path: its text up to and including its last "/", empty when it
// holds none ("/home/a/Videos" gives "/home/a/").
std::string FolderPart(const std::string& path);

// What the storage chooser puts into the storage box for a chosen file: its folder part,
// or the whole path when it holds no "/".
std::string ChosenStorageFolder(const std::string& chosenPath);

} // namespace vidmora
