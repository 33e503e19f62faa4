// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/merge_audio_file.h"

#include "audio/wave_file_conversion.h"
#include "engine/recording_folder.h"
#include "engine/save_target.h"
#include "platform/avi/avi_read_stream.h"

#include <filesystem>
#include <optional>

namespace vidmora {

std::string MergeAudioFileProblem(const std::string& file) {
    if (file.empty()) return "";
    std::string problem;
    // The save reads a file that goes in as it is with the AVI reader: it must take it too.
    if (ExamineWaveFile(file, problem) == TWaveFileSound::AsItIs) {
        TAviResult result = AVIERR_OK;
        if (!TAviReadStream::Open(file, result)) problem = OpenErrorText(result);
    }
    return problem.empty() ? "" : file + ": " + problem;
}

std::unique_ptr<TAviReadStream>
OpenMergeAudioFile(const std::string& file, const std::string& folder, std::string& problem) {
    const std::optional<TWaveFileSound> sound = ExamineWaveFile(file, problem);
    const std::string converted = folder + ConvertedAudioName;
    if (!sound ||
        (sound == TWaveFileSound::Converted && !ConvertWaveFile(file, converted, problem))) {
        problem = file + ": " + problem;
        return nullptr;
    }
    const std::string& readable = sound == TWaveFileSound::Converted ? converted : file;
    TAviResult result = AVIERR_OK;
    std::unique_ptr<TAviReadStream> stream = TAviReadStream::Open(readable, result);
    if (!stream) problem = file + ": " + OpenErrorText(result);
    // The open stream keeps the converted file's data; a process that dies leaves no copy.
    std::error_code error;
    if (sound == TWaveFileSound::Converted) std::filesystem::remove(converted, error);
    return stream;
}

} // namespace vidmora
