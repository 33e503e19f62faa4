// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/recording_folder.h"
#include "platform/avi/avi_save.h"

#include <string>
#include <vector>

namespace vidmora {

// What became of one recording left behind by a recorder that is gone.
struct TRecoveryReport {
    std::string Folder;    // its temporary folder
    std::string SavedFile; // the file it was saved as; empty when it could not be saved
    std::string Problem;   // what went wrong, empty when nothing did
    // Nothing was saved and the folder is kept for the user (false: it had nothing to keep).
    bool Kept = true;
};

// Saves every recording left in the temporary folders under Root whose recorder is gone (its
// lock is free) as the end of its run would have: the video's chunks as far as they are
// whole, the sound cut to the picture's length (or the picture, by at most two seconds, to the
// sound's), compressed after recording when the run asked for it, into the target its
// description names, or with " (recovered)" before the extension when that name is taken
// meanwhile. A recording whose description cannot be read, and the files a run kept after its
// save failed ("Unsaved-..."), go into LooseFolder (empty: the user's videos folder) under the
// time of their names. A folder is removed once nothing is left in it to save; one that ended
// before its first frame is reported and removed; one whose save failed, or that holds what
// cannot be read, is kept and reported. Progress hears the percentage of each save.
std::vector<TRecoveryReport> RecoverRecordings(const TSaveProgress& progress = nullptr,
                                               const std::string& root = RecordingsRoot(),
                                               const std::string& looseFolder = "");

// One line for the user about Report.
std::string RecoveryMessage(const TRecoveryReport& report);

} // namespace vidmora
