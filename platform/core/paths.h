// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace vidmora {

// The user's folder for recordings: the videos folder + "/Vidmora/", made when missing.
std::string DefaultStorageFolder();

} // namespace vidmora
