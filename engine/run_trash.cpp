// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/desktop_trash.h"
#include "engine/file_names.h"
#include "engine/orvane.h"
#include "engine/recording_run.h"
#include "engine/run_description.h"
#include "engine/save_target.h"

namespace vidmora {

// The recording is saved under the name the run was to give it, in the target's folder, and
// moved into the trash from there: the trash keeps that name and remembers the folder, so
// restoring it puts it where it was meant to go. A file already at the target stays as it is;
// the recording then goes beside it with " (cancelled)" in its name. A run that compresses after
// recording is compressed as for a stop: that takes about as long as copying its uncompressed
// frames (which fill gigabytes in seconds at 1920x1080), and the trash gets a small file.
void TRecordingRun::MoveRecordingToTrash() {
    // The name claimed for the run is the recording's own.
    RemoveUnwrittenClaim(FSettings.TargetFileName);
    const std::string file = FreeFileName(FSettings.TargetFileName, "cancelled");
    if (!SaveRecording(file, TSaveKind::Discarded)) {
        KeepUnsavedRecording();
        return;
    }
    // In its file now: nothing is left to recover, whatever happens next.
    RemoveRunDescription(FRecorder.FTempFolder);
    std::string problem;
    if (MoveToDesktopTrash(file, FPathInTrash, problem)) return;
    // Where no trash takes it, the recording stays where it was saved, with its sound, as a
    // kept recording would, and the user is told.
    FRecorder.FSaveSucceeded = file == FSettings.TargetFileName;
    FRecorder.RaiseError("The cancelled recording could not be moved to the trash (" + problem +
                         "); it is kept in " + file);
}

} // namespace vidmora
