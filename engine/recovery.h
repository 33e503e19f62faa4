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
};

// Saves every recording left in the temporary folders under Root whose recorder is gone (its
// lock is free) as the end of its run would have: the video's chunks as far as they are
// whole, the sound cut to what was written, compressed after recording when the run asked
// for it, into the target its description names, or with " (recovered)" before the
// extension when that name is taken meanwhile. A folder is removed once its recording is
// saved, and quietly when it holds nothing to recover; one whose save failed is kept.
// Progress hears the percentage of each save.
std::vector<TRecoveryReport> RecoverRecordings(const TSaveProgress& progress = nullptr,
                                               const std::string& root = RecordingsRoot());

// One line for the user about Report.
std::string RecoveryMessage(const TRecoveryReport& report);

} // namespace vidmora
