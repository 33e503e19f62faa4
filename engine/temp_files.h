#pragma once

#include <string>

namespace vidmora {

// A new folder for a recorder's temporary files: the system's temporary path, "Marrowby_"
// and the local time to the millisecond; made with any missing parents. Ends in "/".
std::string MakeTempFolder();

} // namespace vidmora
