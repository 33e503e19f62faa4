#pragma once

#include "engine/orvane.h"

#include <string>
#include <vector>

namespace vidmora {

// Sets the published property Name of the recorder from its text form (as --Name=value gives
// it): numbers, true/false, enumerator names (pf24bit, NoCompress, FullScreen...), colours as
// clRed or $BBGGRR, filter sets as comma-separated members. Returns an empty string on
// success, else what was wrong.
std::string SetPropertyFromText(TOrvane& recorder, const std::string& name,
                                const std::string& value);

// The names SetPropertyFromText knows, with the kind of value each takes, for --help.
std::vector<std::pair<std::string, std::string>> SettableProperties();

} // namespace vidmora
