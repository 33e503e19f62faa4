// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

namespace vidmora {

// How the sound of a WAV file goes into an AVI file.
enum class TWaveFileSound {
    AsItIs,   // PCM of 8 or 16 bits, mono or stereo, with a header that agrees with itself
    Converted // other sound, which ConvertWaveFile turns into such PCM
};

// What the header of the WAV file FileName tells of its sound; none, with Problem a short
// reason ("not a WAV file"), when the file cannot be read as a WAV file or libswresample cannot
// convert its sound.
std::optional<TWaveFileSound> ExamineWaveFile(const std::string& fileName, std::string& problem);

// Writes the sound of the WAV file Source into a new WAV file Destination as 16-bit PCM at
// Source's rate: mono when Source is, else stereo (more channels mixed down by libswresample).
// False, with Problem, when it cannot; Destination is then gone.
bool ConvertWaveFile(const std::string& source, const std::string& destination,
                     std::string& problem);

} // namespace vidmora
