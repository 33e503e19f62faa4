// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/recorded_sound.h"

#include "audio/wave_mix.h"
#include "engine/recording_folder.h"
#include "engine/save_target.h"
#include "platform/avi/avi_read_stream.h"

#include <filesystem>

namespace vidmora {

namespace {

// Opens a run's temporary sound files as streams for the save, combining two sources into a new
// file first. Failures are told through the problem text while the streams that did open are still
// returned, so a caller has to look at both.
std::unique_ptr<TAviReadStream> OpenWave(const std::string& file, std::string& problem) {
    TAviResult result = AVIERR_OK;
    std::unique_ptr<TAviReadStream> stream = TAviReadStream::Open(file, result);
    if (!stream) problem = OpenErrorText(result);
    return stream;
}

} // namespace

std::vector<std::unique_ptr<TAviReadStream>>
OpenRecordedSound(const TRecordedSound& sound, const std::string& folder, std::string& problem) {
    std::vector<std::unique_ptr<TAviReadStream>> streams;
    const auto add = [&](const std::string& file) {
        if (std::unique_ptr<TAviReadStream> stream = OpenWave(file, problem))
            streams.push_back(std::move(stream));
    };
    // With both names empty the result is an empty list and the problem text is left as it was.
    if (sound.First.empty() || sound.Second.empty()) {
        for (const std::string& file : {sound.First, sound.Second})
            if (!file.empty()) add(file);
        return streams;
    }
    const std::string combined = folder + CombinedAudioName;
    const TWaveCombination combination =
        sound.Separate ? TWaveCombination::SecondAligned : TWaveCombination::Mixed;
    // Opened before the combining, so it comes first in the list and is kept even if the combining
    // fails.
    if (sound.Separate) add(sound.First);
    if (!CombineWaveFiles(sound.First, sound.Second, sound.SecondLater, combination, combined,
                          problem)) {
        problem = "The sound of the two sources could not be put together: " + problem;
        // A failed mix falls back to the first source; with Separate it is already in the list.
        if (!sound.Separate) add(sound.First);
        return streams;
    }
    add(combined);
    // The open stream keeps the file's data; a process that dies leaves no copy.
    std::error_code error;
    // The error_code overload does not throw, and a failed removal does not affect the result.
    std::filesystem::remove(combined, error);
    return streams;
}

} // namespace vidmora
