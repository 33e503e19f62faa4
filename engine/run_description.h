// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/orvane_types.h"
#include "platform/avi/gif_save.h"
#include "platform/avi/media_container.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vidmora {

struct TRunSettings;

// What a recording in a temporary folder is and where it was meant to go, written at the
// start of the run so that a recording whose process died can be saved as its end would
// have saved it.
struct TRunDescription {
    std::string TargetFileName;
    std::string Started; // local time, ISO 8601
    TTypeRecord RecordType = CompressOnFly;
    std::uint32_t CodecHandler = 0; // the codec of the run (0: none)
    std::string CompressorName;
    int KeyFramesEvery = 0;
    int Quality = 0;
    int MsPerFrame = 0;
    bool UseAudio = false;
    int AudioFormatIndex = -1;
    std::string AudioFormat; // the sound format's text, for people reading the file
    std::string MergeAudioFile;
    // The second sound source (empty: none), recorded into TempSecondAudioName; whether it goes
    // into the file as a stream of its own; and how much later than the microphone it started
    // (negative: earlier; noted once both have started).
    std::string SecondAudioInput;
    bool AudioTracksSeparate = false;
    std::int64_t SecondAudioLaterUs = 0;
    std::optional<TSoundCodec> SoundCodec; // none: the target's kind of file's own
    int GifFps = TGifSettings{}.Fps;       // a GIF target's pictures
    int GifWidth = 0;
    // A replay run: the seconds it keeps (0: a plain recording) and the time between its
    // stream positions.
    int ReplaySeconds = 0;
    double FramePeriodMs = 0;
    // How much earlier than the picture the microphone started (noted once it has).
    std::int64_t ReplaySoundLeadUs = 0;
};

// The description of a run with Settings whose codec is CodecHandler.
TRunDescription DescribeRun(const TRunSettings& settings, std::uint32_t codecHandler);

// Writes the description into Folder whole (written aside and renamed); empty on success,
// else the system's reason.
std::string WriteRunDescription(const std::string& folder, const TRunDescription& description);
// A description is far smaller: a larger file is not one, and is not read.
inline constexpr std::int64_t MostDescriptionBytes = 1 << 20;

// The description in Folder; none when it is missing or unreadable. Problem, when given, says
// why a file there was not read: a link, not a regular file, larger than MostDescriptionBytes.
std::optional<TRunDescription> ReadRunDescription(const std::string& folder,
                                                  std::string* problem = nullptr);
void RemoveRunDescription(const std::string& folder);

} // namespace vidmora
