// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/avi/avi_errors.h"
#include "platform/avi/avi_save.h"
#include "platform/avi/gif_save.h"
#include "platform/avi/media_container.h"

#include <optional>

#include <string>
#include <vector>

namespace vidmora {

// The text that tells the user what the result of a save means.
std::string AviErrorText(TAviResult result);
// The same with a second line naming File and the system's Reason, when there is one.
std::string AviErrorText(TAviResult result, const std::string& file, const std::string& reason);

// The text that tells the user why a recorded file could not be opened for the save.
std::string OpenErrorText(TAviResult result);

// Empty when a recording may be saved as Target: absent, a regular file or a link to a regular
// file the user may write, and not the sound file that goes into it. Otherwise why not, naming
// the file.
std::string TargetProblem(const std::string& target, const std::string& soundFile);

// Empty when Target's folder exists; else the folder and the system's reason.
std::string TargetFolderProblem(const std::string& target);

// Target, or with " (Mark)" before its extension (and a number after the first) when a file
// of that name exists.
std::string FreeFileName(const std::string& target, const std::string& mark);

// How the kind of file shapes what goes in: the sound's codec (none: the kind's own,
// DefaultSoundCodec), and a GIF's rate and width.
struct TTargetOptions {
    std::optional<TSoundCodec> Sound;
    TGifSettings Gif;
};

// What a save does with a file that is already at its target.
enum class TExistingTarget { Replace, Keep };

// Saves Streams into Target, in the container its extension chooses (ContainerOfFile), with
// the sound and a GIF's pictures as TargetOptions says (a GIF takes no sound), whole or not
// at all: they
// are written into a partial file in Target's folder that nobody else can reach
// (CreatePrivateFile), which gets the user's usual mode, goes onto the disk and is
// renamed over Target only when it is complete, so a failed or killed save leaves an earlier
// Target as it was. A Target that is a link is written through: the real file is replaced.
// Nothing but a regular file is ever replaced (never a link put there meanwhile); with Keep,
// a file that is at Target by then stays and the save fails.
// Returns 0 or the AVIERR_ of what failed, with Reason the system's reason where there is one.
TAviResult SaveWhole(const std::string& target, const TSaveProgress& progress,
                     const std::vector<TAviReadStream*>& streams,
                     const std::vector<const TAviCompressOptions*>& options, std::string& reason,
                     TExistingTarget existing = TExistingTarget::Replace,
                     const TTargetOptions& targetOptions = {});

// Makes the finished AVI file File the Target without copying it, where both are on one file
// system: File gets the user's usual mode, goes onto the disk and is renamed over Target (with
// Keep, only where no file is at Target), as SaveWhole's partial file is. False, with File where it
// was, when that cannot be done; a copy is saved then.
bool MoveWhole(const std::string& file, const std::string& target,
               TExistingTarget existing = TExistingTarget::Replace);

} // namespace vidmora
