// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/orvane.h"

#include <string>
#include <vector>

namespace vidmora {

// Sets the recorder setting Name from its text form (as --Name=value gives it): whole
// numbers in their range, true/false, enumerator names (pf24bit, NoCompress, FullScreen...),
// colours as clRed or $BBGGRR, filter sets as comma-separated members. Returns an empty string
// on success, else what was wrong, naming the setting and the values it takes.
std::string SetPropertyFromText(TOrvane& recorder, const std::string& name,
                                const std::string& value);

// A setting as --help shows it.
struct TSettingHelp {
    std::string Name;
    std::string Values;      // "N", "true|false", "NoCompress|CompressOnFly|..."
    std::string Description; // one line
    std::string Default;     // the value the command line starts from
};

// The settings SetPropertyFromText knows, in the order --help lists them.
const std::vector<TSettingHelp>& SettableProperties();

} // namespace vidmora
