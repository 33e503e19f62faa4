// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/orvane_types.h"
#include "engine/playback_speed.h"
#include "platform/avi/gif_save.h"
#include "platform/avi/media_container.h"
#include "platform/core/pixel_format.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vidmora {

// Everything that shapes a recording's file, copied from the recorder when the recording
// starts. The recording thread owns its copy and never reads the recorder's setters again,
// so a rate, depth or codec changed during a run cannot make frame positions and the file's
// header disagree. What only draws into the picture (filters, cursor, time stamp, overlay)
// stays live.
struct TRunSettings {
    std::string TargetFileName;
    TTypeRecord RecordType = CompressOnFly;
    int MsPerFrame = 20;  // between grabbed frames: a frame's position is its time / this
    int PlaybackFps = 50; // the video stream's rate
    TPixelFormat Colors = pf32bit;
    int Width = 0; // the frame's size; the area may still move (following the mouse)
    int Height = 0;
    int SelectedCompressor = -1;
    // The FourCC and name of that compressor list entry (0 and empty: the index names none).
    std::uint32_t CompressorHandler = 0;
    std::string CompressorName;
    int KeyFramesEvery = 300;
    int Quality = 10000;
    bool UseAudio = false;
    int AudioFormatIndex = -1;
    // The microphone's source by name (empty: the server's default).
    std::string MicrophoneSource;
    // A second source recorded beside the microphone (the server's source of that name; empty:
    // none), and whether the two go into the file as two sound streams instead of mixed.
    std::string SecondAudioInput;
    bool AudioTracksSeparate = false;
    // How the sound goes into the target (none: as its kind of file takes it by default).
    std::optional<TSoundCodec> SoundCodec;
    // The pictures of a GIF target.
    TGifSettings Gif;
    // How long the run is meant to last, as far as it is known at its start (0: until it is
    // stopped): the time limit, or what the owner says it will stop at.
    double PlannedSeconds = 0;
    // A WAV file saved as the recording's sound in place of the microphone (empty: none).
    std::string MergeAudioFile;
    // A replay run keeps only its last ReplaySeconds of recording time and saves them when
    // asked (0: a plain recording).
    int ReplaySeconds = 0;

    // A real-time run: MsPerFrame = 1000 div PlaybackFps, as full auto mode and the command
    // line's rates give; any other pair makes a time-lapse of MsPerFrame a frame.
    bool RealTime() const { return PlaysInRealTime(MsPerFrame, PlaybackFps); }
    // The time between stream positions. A real-time run places frames at the exact playing
    // rate, so that the picture keeps pace with the clock and the sound however long it runs.
    double FramePeriodMs() const { return RealTime() ? 1000.0 / PlaybackFps : MsPerFrame; }
};

} // namespace vidmora
