#pragma once

#include "platform/avi/avi_errors.h"

#include <functional>
#include <string>

namespace vidmora {

// The text that tells the user what an AVI result code means.
std::string AviErrorText(TAviResult result);

// Writes the recorded video file into the target file as it is, reporting the percentage
// done; Progress answering false stops it with AVIERR_USERABORT.
TAviResult CopyWithProgress(const std::string& from, const std::string& to,
                            const std::function<bool(int percent)>& progress);

} // namespace vidmora
