// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>

namespace vidmora {

class TAviReadStream;

// Empty when File can be a recording's sound in place of the microphone (a WAV file whose
// sound goes into the AVI file as it is or converted, see ExamineWaveFile) or is empty (none).
// Otherwise "File: why not". vidmora-rec and the start of a run ask it before recording.
std::string MergeAudioFileProblem(const std::string& file);

// The sound of File for the save: File itself, or its sound converted into Folder (under
// ConvertedAudioName, which is unlinked at once, so it goes when the stream does). None, with
// Problem, when it cannot be read.
std::unique_ptr<TAviReadStream> OpenMergeAudioFile(const std::string& file,
                                                   const std::string& folder, std::string& problem);

} // namespace vidmora
