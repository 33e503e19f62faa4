#pragma once

#include <string>

namespace vidmora {

// The user's folder for recordings: the videos folder + "/Vidmora/", made when missing.
std::string DefaultStorageFolder();

} // namespace vidmora
