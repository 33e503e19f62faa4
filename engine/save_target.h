#pragma once

#include "platform/avi/avi_errors.h"

#include <string>

namespace vidmora {

// The text that tells the user what the result of a save means.
std::string AviErrorText(TAviResult result);

// The text that tells the user why a recorded file could not be opened for the save.
std::string OpenErrorText(TAviResult result);

} // namespace vidmora
