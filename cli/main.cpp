// SPDX-License-Identifier: GPL-3.0-or-later
// vidmora-rec: records the screen from the command line with the same recorder as the window.
#include "audio/wave_format.h"
#include "cli/command_line.h"
#include "cli/console.h"
#include "cli/property_setters.h"
#include "cli/target_file.h"
#include "engine/demo_overlay.h"
#include "engine/file_names.h"
#include "engine/merge_audio_file.h"
#include "engine/playback_speed.h"
#include "engine/recovery.h"
#include "engine/remembered_screen.h"
#include "engine/save_target.h"
#include "engine/screen_sources.h"
#include "engine/status_captions.h"
#include "engine/temp_files.h"
#include "platform/avi/icm.h"
#include "platform/avi/video_codec.h"
#include "platform/core/end_signals.h"
#include "platform/core/paths.h"
#include "platform/x11/display.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QString>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

using namespace vidmora;

namespace {

// Exit statuses.
constexpr int Saved = 0, Failed = 1, Refused = 2;

// One line a source: the default one marked with *, its name, its volume.
void PrintAudioInputs(const TOrvane& recorder) {
    // The mark compares positions, so AudioInputIndex must refer to this same list. When it
    // matches no position, no line is marked.
    const TGetAudioInfo& inputs = recorder.AudioInputInfo();
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const AudioInfo& input = inputs[i];
        const std::string volume =
            input.HasVolume ? "volume " + std::to_string(input.Volume) + "%" : "no volume control";
        std::printf("%c %-40s %s\n", static_cast<int>(i) == recorder.AudioInputIndex() ? '*' : ' ',
                    input.Name.c_str(), volume.c_str());
    }
}

// Saves what recorders that are gone left behind, each saved file's path on standard output;
// false when any of it could not be saved.
bool RecoverEarlierRecordings(TConsole& console) {
    int lastPercent = -1;
    const auto progress = [&](int percent) {
        if (percent != lastPercent)
            console.Progress("Recovering " + std::to_string(percent) + "%", lastPercent < 0);
        lastPercent = percent;
        return 0;
    };
    bool allSaved = true;
    for (const TRecoveryReport& report : RecoverRecordings(progress)) {
        console.EndProgress();
        lastPercent = -1;
        if (!report.SavedFile.empty()) {
            console.Message("recovered an earlier recording");
            std::printf("%s\n", report.SavedFile.c_str());
            std::fflush(stdout);
        }
        if (!report.Problem.empty()) console.Message(RecoveryMessage(report));
        // A recording that ended before its first frame had nothing to save.
        allSaved = allSaved && (!report.SavedFile.empty() || !report.Kept);
    }
    return allSaved;
}

// "cannot open display :99" where the frames are to come from an X server that is not there.
std::string DisplayProblem() {
    if (ChosenScreenSource() != TScreenSourceKind::X11) return {};
    if (SharedXConnection().Connection.Valid()) return {};
    const char* display = std::getenv("DISPLAY");
    return display && *display ? std::string("cannot open display ") + display
                               : std::string("cannot open a display: DISPLAY is not set");
}

// Chooses the compressor of --codec (whatever its letters' case) or the first that takes
// these frames; lists them for --list-codecs. Empty, or why the run cannot go on.
std::string ChooseCompressor(TOrvane& recorder, const TOptions& options) {
    const bool compressorGiven =
        std::any_of(options.Settings.begin(), options.Settings.end(),
                    [](const auto& setting) { return setting.first == "SelectedCompressor"; });
    if (compressorGiven && options.Codec.empty() && !options.ListCodecs) {
        if (recorder.SelectedCompressor() < recorder.CompressorCount()) return {};
        return "bad value \"" + std::to_string(recorder.SelectedCompressor()) +
               "\" for --SelectedCompressor: it takes -1 to " +
               std::to_string(recorder.CompressorCount() - 1) + " (see --list-codecs)";
    }
    // The compressors that take the frames these settings record.
    if (recorder.ScreenArea().ScreenRegion() == FullScreen) recorder.SetAreaToScreen();
    recorder.GetVideoCompressors();
    if (options.ListCodecs) {
        for (int i = 0; i < recorder.CompressorCount(); ++i) {
            const ICINFO& entry = recorder.CompressorTable(i);
            std::cout << FourCCText(entry.fccHandler) << "  " << IcText(entry.szName, 16) << "  "
                      << IcText(entry.szDescription, 128) << "\n";
        }
        return {};
    }
    if (options.Codec.empty()) {
        // The first compressor that takes these frames, as the window starts with (none when
        // none does: the recorder then asks).
        recorder.SetSelectedCompressor(recorder.CompressorCount() > 0 ? 0 : -1);
        return {};
    }
    const QString wanted = QString::fromStdString(options.Codec);
    for (int i = 0; i < recorder.CompressorCount(); ++i)
        if (wanted.compare(
                QString::fromStdString(FourCCText(recorder.CompressorTable(i).fccHandler)),
                Qt::CaseInsensitive) == 0) {
            recorder.SetSelectedCompressor(i);
            return {};
        }
    return "--codec " + options.Codec + ": no compressor of that FourCC takes these frames " +
           "(see --list-codecs)";
}

// Names the sources of --audio-input to the recorder: the first records in place of the
// server's default, the second beside it. Empty, or why the run cannot go on.
std::string ChooseSoundSources(TOrvane& recorder, const TOptions& options) {
    if (options.AudioInputs.empty()) return {};
    // Without a server the list holds one nameless entry.
    std::vector<std::string> sources = recorder.GetAudioInputs();
    std::erase(sources, std::string());
    for (const std::string& wanted : options.AudioInputs)
        if (std::find(sources.begin(), sources.end(), wanted) == sources.end()) {
            if (sources.empty())
                return "no sound source \"" + wanted + "\": the sound server has none";
            std::string problem = "no sound source \"" + wanted + "\"; the sources are:";
            for (const std::string& source : sources)
                problem += "\n  " + source;
            return problem;
        }
    recorder.SetUseAudioRecord(true);
    recorder.SetMicrophoneSource(options.AudioInputs[0]);
    recorder.SetSecondAudioInput(options.AudioInputs.size() > 1 ? options.AudioInputs[1] : "");
    recorder.SetAudioTracksSeparate(options.AudioTracksSeparate);
    return {};
}

// Where the recording goes, checked; for a name from the start time, claimed. Empty, with
// Problem, when it cannot go anywhere.
std::string ChooseTarget(const TOrvane& recorder, const TOptions& options, std::string& problem) {
    const std::string extension = ContainerExtension(options.Format);
    const std::string folder =
        options.Folder.empty() ? DefaultStorageFolder() : AbsolutePath(options.Folder);
    if (!options.Output.empty()) {
        // A folder, a device or the sound file itself first, then what the command line asks.
        problem = TargetProblem(options.Output, options.AudioFile);
        if (problem.empty()) problem = OutputProblem(options.Output, options.Overwrite);
    } else {
        problem = MakeFolder(folder);
    }
    // A name from the start time is checked as it is before it is claimed (and maybe numbered).
    const std::string target =
        !options.Output.empty() ? AbsolutePath(options.Output)
                                : CaptureFileName(folder, QDateTime::currentDateTime(), extension);
    if (problem.empty() && options.Output.empty())
        problem = TargetProblem(target, options.AudioFile);
    if (problem.empty()) problem = recorder.TargetContainerProblem(target);
    if (problem.empty()) problem = MergeAudioFileProblem(options.AudioFile);
    if (!problem.empty()) return {};
    if (!options.Output.empty()) return target;
    std::string reason;
    const std::string claimed =
        ClaimCaptureFileName(folder, QDateTime::currentDateTime(), extension, reason);
    if (claimed.empty()) problem = "no file can be made: " + reason;
    return claimed;
}

// Applies the recorder settings and --fps; says how a picture that does not play in real time
// plays, and refuses one with sound. Empty, or why the run cannot go on.
std::string ApplySettings(TOrvane& recorder, const TOptions& options, TConsole& console) {
    for (const auto& [name, value] : options.Settings) {
        if (options.Fps != 0 && (name == "PlayBack_FPS" || name == "Record_MSPF"))
            return "--fps sets PlayBack_FPS and Record_MSPF; give either --fps or those";
        if (const std::string problem = SetPropertyFromText(recorder, name, value);
            !problem.empty())
            return problem;
    }
    if (options.Fps != 0) {
        recorder.SetPlayBack_FPS(options.Fps);
        recorder.SetRecord_MSPF(1000 / options.Fps);
    }
    if (!options.AudioFile.empty()) recorder.SetMergeAudioFile(options.AudioFile);
    recorder.SetAudioCodec(options.AudioCodec);
    recorder.SetGifFps(options.GifFps);
    recorder.SetGifWidth(options.GifWidth);
    recorder.SetPlannedSeconds(options.Seconds);
    const int msPerFrame = recorder.Record_MSPF(), fps = recorder.PlayBack_FPS();
    const bool sound =
        recorder.UseAudioRecord() || !options.AudioInputs.empty() || !options.AudioFile.empty();
    if (sound) return SoundTimingProblem(msPerFrame, fps);
    if (!PlaysInRealTime(msPerFrame, fps))
        console.Message("a frame every " + std::to_string(msPerFrame) + " ms at " +
                        std::to_string(fps) + " fps: the file " +
                        PlaybackSpeedText(msPerFrame, fps));
    return {};
}

} // namespace

int main(int argc, char** argv) {
    TOptions options;
    std::string problem;
    switch (ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), options, problem)) {
    case TCommand::Refused:
        std::cerr << "vidmora-rec: " << problem << "\n";
        return Refused;
    case TCommand::Help:
        std::cout << HelpText();
        return Saved;
    case TCommand::Version:
        std::cout << "vidmora-rec " << VIDMORA_VERSION << "\n";
        return Saved;
    case TCommand::Record:
        break;
    }
    TConsole console(options.Quiet);
    if (!options.ScreenSource.empty()) ChooseScreenSource(*ScreenSourceNamed(options.ScreenSource));
    if (options.RememberScreen) RememberScreen();
    const bool needsScreen = !options.Recover && !options.ListAudioInputs;
    if (const std::string noDisplay = needsScreen ? DisplayProblem() : ""; !noDisplay.empty()) {
        console.Message(noDisplay);
        return Failed;
    }

    // Text on frames needs Qt's fonts; only the frame of --preview needs windows on the screen.
    // Off screen, Qt holds no connection to the X server, so a recording outlives the display.
    // A Wayland desktop lets no program put a frame around another program's area.
    if (options.Preview && ChosenScreenSource() == TScreenSourceKind::Portal) {
        console.Message("this desktop (Wayland) shows no frame around the area; recording "
                        "without it");
        options.Preview = false;
    }
    std::unique_ptr<QGuiApplication> application;
    if (options.Preview) {
        application = std::make_unique<QApplication>(argc, argv);
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QGuiApplication>(argc, argv);
    }
    ReplayPendingDeletions();
    const bool recovered = RecoverEarlierRecordings(console);
    if (options.Recover) return recovered ? Saved : Failed;

    TOrvane recorder;
    recorder.ScreenArea().SetScreenRegion(FullScreen);
    recorder.SetMinimizeAppOnStart(false);
    // Sound as video players and editors expect it.
    recorder.SetAudioFormatIndex(Stereo16bit48000Hz - 1);
    if (options.ListAudioInputs) {
        recorder.GetAudioInputs();
        PrintAudioInputs(recorder);
        return Saved;
    }
    problem = ChooseSoundSources(recorder, options);
    if (problem.empty()) problem = ApplySettings(recorder, options, console);
    if (problem.empty()) problem = ChooseCompressor(recorder, options);
    if (!problem.empty()) {
        console.Message(problem);
        return Refused;
    }
    if (options.ListCodecs) return Saved;
    const std::string target = ChooseTarget(recorder, options, problem);
    if (!problem.empty()) {
        console.Message(problem);
        return Refused;
    }

    std::atomic<bool> failed{false};
    recorder.OnError = [&](TOrvane*, const std::string& text) {
        console.Message("error: " + text);
        failed = true;
    };
    recorder.OnQuestion = [&](TOrvane*, const TUserQuestion& question) {
        const bool yesNo = question.Kind == TUserQuestion::YesNo;
        console.Message("Notice: " + question.Text + "\n-> " +
                        (yesNo ? (options.AnswerYes ? "Yes" : "No") : "OK"));
        return options.AnswerYes;
    };
    const std::string fileName = std::filesystem::path(target).filename().string();
    recorder.OnUpdate = [&](TOrvane* r) {
        std::error_code error;
        const std::uintmax_t bytes = std::filesystem::file_size(r->TempVideoFileName(), error);
        console.Progress(RecordingProgressText(r->Elapsed(), r->CapturedFrames(),
                                               r->DroppedFrames(), r->CurrentCapturedFPS(),
                                               error ? 0 : bytes, fileName, console.Width()));
    };
    std::string pathInTrash;
    recorder.OnMovedToTrash = [&](TOrvane*, const std::string& path) { pathInTrash = path; };
    // --OvelayDrawing=true draws the demo overlay into the frames, as the window does.
    recorder.OnOverlay = [](TOrvane* r, TBitmap& frame, int, int) {
        DrawDemoOverlay(frame.Image(), QString::fromStdString(r->ORV_Version()), DemoLogoFile());
    };
    int lastPercent = -1;
    std::string lastCaption;
    recorder.OnSaving = [&](TOrvane*, int percent, const std::string& caption, bool&) {
        if (percent == lastPercent && caption == lastCaption) return;
        console.Progress(caption + " " + std::to_string(percent) + "%", caption != lastCaption);
        lastPercent = percent;
        lastCaption = caption;
    };

    recorder.SetReplaySeconds(options.ReplaySeconds);
    recorder.OnReplaySaved = [&](TOrvane*, const std::string& saved) {
        console.EndProgress();
        std::printf("%s\n", saved.c_str());
        std::fflush(stdout);
    };
    bool stopAsked = false, replayAsked = false;
    TEndSignals endSignals({SIGUSR1});
    endSignals.OnSignal = [&](int signal) { (signal == SIGUSR1 ? replayAsked : stopAsked) = true; };
    if (options.Preview) recorder.SetPreview(true);
    if (!recorder.StartRecording(target)) {
        RemoveUnwrittenClaim(target);
        console.Message("the recording could not start");
        return Failed;
    }
    // --seconds counts from the first frame written, not from the setting up before it.
    qint64 firstFrame = 0;
    bool stopped = false;
    while (recorder.ThreadRunning()) {
        QCoreApplication::processEvents();
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (firstFrame == 0 && recorder.CapturedFrames() > 0) firstFrame = now;
        const bool due =
            options.Seconds > 0 && firstFrame != 0 && now - firstFrame >= options.Seconds * 1000;
        if (replayAsked && options.ReplaySeconds > 0 && recorder.Recording()) recorder.SaveReplay();
        replayAsked = false;
        if (!stopped && recorder.Recording() && (stopAsked || due)) {
            if (options.ReplaySaveOnExit && options.ReplaySeconds > 0) recorder.SaveReplay();
            recorder.StopRecording();
            stopped = true;
        }
        QThread::msleep(10);
    }
    QCoreApplication::processEvents();
    console.EndProgress();
    if (options.RememberScreen) KeepRememberedScreen();
    // A replay run saves only the replays asked for.
    if (options.ReplaySeconds > 0) return failed ? Failed : Saved;
    if (!recorder.SaveSucceeded()) {
        if (!pathInTrash.empty())
            console.Message(std::string(MovedToTrashCaption) + ": " + pathInTrash);
        else
            console.Message(std::string("nothing was saved") +
                            (failed ? "" : " (the recording was cancelled)"));
        return Failed;
    }
    std::printf("%s\n", target.c_str());
    return Saved;
}
