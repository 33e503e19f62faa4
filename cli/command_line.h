// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/avi/media_container.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vidmora {

// What the command line asks for, every value checked as far as it can be without the screen,
// the sound server or the file system.
struct TOptions {
    double Seconds = 0; // 0: until a signal ends it
    int Fps = 0;        // 0: the rates of the recorder settings
    std::string Output;
    std::string Folder; // ends in "/"
    TContainer Format = TContainer::Avi;
    bool Overwrite = false;
    bool AnswerYes = true;
    std::string AudioFile;
    std::optional<TSoundCodec> AudioCodec; // none: the kind of file's own
    int GifFps = 15;
    int GifWidth = 0;                     // 0: the area's width up to 1280
    std::vector<std::string> AudioInputs; // at most two
    bool AudioTracksSeparate = false;
    bool Preview = false;
    // Instant replay: the seconds kept (0: a plain recording), and whether the run's end saves
    // a last replay.
    int ReplaySeconds = 0;
    bool ReplaySaveOnExit = false;
    bool ListCodecs = false;
    std::string Codec;
    bool ListAudioInputs = false;
    bool Recover = false;
    bool Quiet = false;
    std::string ScreenSource;
    bool RememberScreen = false;
    // --Name=value of the recorder, in the order given.
    std::vector<std::pair<std::string, std::string>> Settings;
};

enum class TCommand { Record, Help, Version, Refused };

// Reads the arguments after the program's name into Options, as GNU programs take them:
// "--name value" or "--name=value", short options alone ("-o FILE", "-oFILE") or bundled
// ("-qy"), "--" ending the options. Refused: Problem says why, naming the option.
TCommand ParseCommandLine(const std::vector<std::string>& arguments, TOptions& options,
                          std::string& problem);

// The text of --help, no line wider than 80 columns.
std::string HelpText();

} // namespace vidmora
