// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace vidmora {

class TAviReadStream;

// The sound a run recorded, in its temporary WAV files, and how it goes into the file.
struct TRecordedSound {
    std::string First;  // the microphone's WAV file; empty when it recorded nothing
    std::string Second; // the second source's; empty when there is none
    bool Separate = false;
    // How much later the second source started than the first (negative: earlier).
    std::chrono::microseconds SecondLater{0};
};

// The sound streams for the save: one for a single source; for two, both mixed into one, or
// (Separate) the first and then the second, set in the first's time and of its length. A mixed
// or set file is made in Folder and unlinked once open, so no copy outlives the save. Problem
// tells what failed; the streams that could be opened are given (the first source's alone
// when the two cannot be mixed).
std::vector<std::unique_ptr<TAviReadStream>>
OpenRecordedSound(const TRecordedSound& sound, const std::string& folder, std::string& problem);

} // namespace vidmora
