// vidmora-rec: records the screen from the command line with the same recorder as the window.
#include "cli/property_setters.h"
#include "engine/demo_overlay.h"
#include "engine/file_names.h"
#include "engine/merge_audio_file.h"
#include "engine/recovery.h"
#include "engine/save_target.h"
#include "engine/screen_sources.h"
#include "engine/status_captions.h"
#include "engine/temp_files.h"
#include "platform/avi/icm.h"
#include "platform/avi/media_container.h"
#include "platform/avi/video_codec.h"
#include "platform/core/end_signals.h"
#include "platform/core/paths.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <unistd.h>

using namespace vidmora;

namespace {

// Progress rewrites one line on a terminal and goes line by line into a log.
const char* ProgressStart() {
    static const bool terminal = isatty(fileno(stdout));
    return terminal ? "\r" : "\n";
}

void PrintHelp() {
    std::cout <<
        R"(Usage: vidmora-rec [options] [--Name=value ...]

Records the screen of $DISPLAY (or of the Wayland desktop) into an AVI, Matroska, MP4 or WebM file until a duration, Ctrl+C, SIGTERM or SIGHUP;
every way of ending keeps the recording and saves it, also when the X display goes away.

Options:
  --seconds N        stop after N seconds of recording (otherwise at Ctrl+C, SIGTERM or
                     SIGHUP)
  --output FILE      the file to record into; its extension chooses the container: .mkv
                     Matroska, .mp4 MP4, .webm WebM, any other AVI
  --folder DIR       the folder for the file, named "Capture" + start time + ".avi"
                     (default: the videos folder + "/Vidmora/")
  --format=avi|mkv|mp4|webm
                     the container of the files --folder names (default avi); the video
                     goes in as recorded, the sound as PCM (AVI, Matroska), AAC (MP4) or
                     Opus (WebM); a codec the container cannot hold is refused before
                     recording
  --audio-codec=pcm|opus
                     the sound of a Matroska file: PCM as recorded (the default) or Opus
                     at 48000 Hz; refused before recording for a kind of file that cannot
                     hold it
  --answer=yes|no    the answer to the recorder's questions (default yes); each question
                     is printed on standard error
  --audio-file WAV   a WAV file to put into the recording as its sound (in place of the
                     microphone): 8- and 16-bit PCM goes in as it is, other PCM and float
                     sound as 16-bit PCM, more than two channels mixed down to stereo; a
                     file that cannot be read or converted is refused before recording
  --list-audio-inputs
                     print the recording sources of the sound server with their volumes,
                     the one recordings come from marked with *, and exit
  --audio-input NAME record sound from the source NAME (it becomes the server's default);
                     given twice, the second NAME is recorded beside it (a monitor of an
                     output records what plays), by default mixed into one sound
  --audio-tracks=mixed|separate
                     with two sources: one sound of both (mixed, the default), or two
                     sound streams, one for each source
  --preview          show the flashing frame around the recorded area (not around a
                     full-screen area) and keep the preview going while recording
  --recover          only save the recordings that a killed or crashed recorder left
                     behind (each start does that first), one line per file saved, and
                     exit: 0 when everything found was saved, 1 otherwise
  --list-codecs      print the video compressors that accept the frames these settings
                     record (FourCC, name, description), first the default choice, and exit
  --codec=FOURCC     compress with that compressor (see --list-codecs, whose first one is
                     taken without this option; with
                     RecordType=CompressOnFly, the default, or CompressAfterRecord)
  --screen-source=x11|portal
                     where the frames come from: the X server, or the desktop's screen
                     cast portal (PipeWire); by default the portal in a Wayland session
                     ($WAYLAND_DISPLAY or XDG_SESSION_TYPE=wayland), X11 otherwise
  --help             this text

Recorder settings, --Name=value, start from the recorder's own defaults except
ScreenArea.ScreenRegion=FullScreen (the current monitor), MinimizeAppOnStart=false and
AudioFormatIndex=2. --UseAudioRecord=true records the default microphone of the sound server
with the video; --AudioFormatIndex=N picks its format, N from 0 to 19: 8000, 11025, 22050,
44100 and 48000 Hz, each as 8-bit mono, 8-bit stereo, 16-bit mono and 16-bit stereo (2 is
8000 Hz 16-bit mono, 19 is 48000 Hz 16-bit stereo):
)";
    for (const auto& [name, kind] : SettableProperties())
        std::cout << "  --" << name << "=" << kind << "\n";
    std::cout << R"(
While recording it prints the elapsed time, frames, dropped frames and frames per second, then
the saving percentage and the file's path. Exit status: 0 when the recording was saved, 1 when
it failed, 2 for bad options.
)";
}

struct TOptions {
    double Seconds = 0;
    std::string Output;
    std::string Folder;
    bool AnswerYes = true;
    std::string AudioFile;
    bool Preview = false;
    bool ListCodecs = false;
    std::string Codec;
    TContainer Format = TContainer::Avi;
    std::optional<TSoundCodec> AudioCodec;
    bool ListAudioInputs = false;
    bool Recover = false;
    std::string AudioInput;
    std::string SecondAudioInput;
    bool AudioTracksSeparate = false;
    std::vector<std::pair<std::string, std::string>> Settings;
};

// Splits "--name=value" and "--name value" forms; reports bad options on standard error.
bool ParseOptions(int argc, char** argv, TOptions& options) {
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument.rfind("--", 0) != 0) {
            std::cerr << "vidmora-rec: unexpected argument " << argument << "\n";
            return false;
        }
        std::string name = argument.substr(2), value;
        const std::size_t equals = name.find('=');
        const bool hasValue = equals != std::string::npos;
        if (hasValue) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
        }
        const auto takeValue = [&]() -> bool {
            if (hasValue) return true;
            if (i + 1 >= argc) {
                std::cerr << "vidmora-rec: --" << name << " needs a value\n";
                return false;
            }
            value = argv[++i];
            return true;
        };
        if (name == "help") {
            PrintHelp();
            std::exit(0);
        } else if (name == "seconds") {
            if (!takeValue()) return false;
            char* end = nullptr;
            options.Seconds = std::strtod(value.c_str(), &end);
            if (value.empty() || *end != '\0' || options.Seconds <= 0) {
                std::cerr << "vidmora-rec: bad value \"" << value << "\" for --seconds\n";
                return false;
            }
        } else if (name == "output") {
            if (!takeValue()) return false;
            options.Output = value;
        } else if (name == "folder") {
            if (!takeValue()) return false;
            options.Folder = value.empty() || value.back() == '/' ? value : value + "/";
        } else if (name == "answer") {
            if (!takeValue()) return false;
            if (value != "yes" && value != "no") {
                std::cerr << "vidmora-rec: --answer takes yes or no\n";
                return false;
            }
            options.AnswerYes = value == "yes";
        } else if (name == "preview" && !hasValue) {
            options.Preview = true;
        } else if (name == "recover" && !hasValue) {
            options.Recover = true;
        } else if (name == "list-codecs" && !hasValue) {
            options.ListCodecs = true;
        } else if (name == "codec") {
            if (!takeValue()) return false;
            if (value.size() != 4) {
                std::cerr << "vidmora-rec: --codec takes a FourCC of four characters\n";
                return false;
            }
            options.Codec = value;
        } else if (name == "format") {
            if (!takeValue()) return false;
            const std::optional<TContainer> format = ContainerNamed(value);
            if (!format) {
                std::cerr << "vidmora-rec: --format takes avi, mkv, mp4 or webm\n";
                return false;
            }
            options.Format = *format;
        } else if (name == "audio-codec") {
            if (!takeValue()) return false;
            options.AudioCodec = SoundCodecNamed(value);
            if (!options.AudioCodec) {
                std::cerr << "vidmora-rec: --audio-codec takes pcm or opus\n";
                return false;
            }
        } else if (name == "screen-source") {
            if (!takeValue()) return false;
            const std::optional<TScreenSourceKind> source = ScreenSourceNamed(value);
            if (!source) {
                std::cerr << "vidmora-rec: --screen-source takes x11 or portal\n";
                return false;
            }
            ChooseScreenSource(*source);
        } else if (name == "list-audio-inputs" && !hasValue) {
            options.ListAudioInputs = true;
        } else if (name == "audio-input") {
            if (!takeValue()) return false;
            if (!options.SecondAudioInput.empty()) {
                std::cerr << "vidmora-rec: --audio-input is given at most twice\n";
                return false;
            }
            (options.AudioInput.empty() ? options.AudioInput : options.SecondAudioInput) = value;
        } else if (name == "audio-tracks") {
            if (!takeValue()) return false;
            if (value != "mixed" && value != "separate") {
                std::cerr << "vidmora-rec: --audio-tracks takes mixed or separate\n";
                return false;
            }
            options.AudioTracksSeparate = value == "separate";
        } else if (name == "audio-file") {
            if (!takeValue()) return false;
            options.AudioFile = value;
        } else {
            if (!hasValue) {
                std::cerr << "vidmora-rec: --" << name << " needs =value\n";
                return false;
            }
            options.Settings.emplace_back(name, value);
        }
    }
    return true;
}

// One line a source: the selected one marked with *, its name, its volume.
void PrintAudioInputs(const TOrvane& recorder) {
    const TGetAudioInfo& inputs = recorder.AudioInputInfo();
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const AudioInfo& input = inputs[i];
        const std::string volume =
            input.HasVolume ? "volume " + std::to_string(input.Volume) + "%" : "no volume control";
        std::printf("%c %-40s %s\n", static_cast<int>(i) == recorder.AudioInputIndex() ? '*' : ' ',
                    input.Name.c_str(), volume.c_str());
    }
}

// Saves what recorders that are gone left behind; false when any of it could not be saved.
bool RecoverEarlierRecordings() {
    const auto progress = [](int percent) {
        if (percent % 10 == 0 || ProgressStart()[0] == '\r') {
            std::printf("%sRecovering %d%%   ", ProgressStart(), percent);
            std::fflush(stdout);
        }
        return 0;
    };
    bool allSaved = true;
    for (const TRecoveryReport& report : RecoverRecordings(progress)) {
        if (!report.SavedFile.empty()) std::printf("\nRecovered: %s\n", report.SavedFile.c_str());
        std::fflush(stdout);
        if (!report.Problem.empty())
            std::cerr << "vidmora-rec: " << RecoveryMessage(report) << std::endl;
        // A recording that ended before its first frame had nothing to save.
        allSaved = allSaved && (!report.SavedFile.empty() || !report.Kept);
    }
    return allSaved;
}

} // namespace

int main(int argc, char** argv) {
    TOptions options;
    if (!ParseOptions(argc, argv, options)) return 2;

    // Text on frames needs Qt's fonts; only the frame of --preview needs windows on the screen.
    // Off screen, Qt holds no connection to the X server, so a recording outlives the display.
    // A Wayland desktop lets no program put a frame around another program's area.
    if (options.Preview && ChosenScreenSource() == TScreenSourceKind::Portal) {
        std::cerr << "vidmora-rec: this desktop (Wayland) shows no frame around the area; "
                     "recording without it\n";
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
    const bool recovered = RecoverEarlierRecordings();
    if (options.Recover) return recovered ? 0 : 1;

    TOrvane recorder;
    recorder.ScreenArea().SetScreenRegion(FullScreen);
    recorder.SetMinimizeAppOnStart(false);
    for (const auto& [name, value] : options.Settings) {
        const std::string problem = SetPropertyFromText(recorder, name, value);
        if (!problem.empty()) {
            std::cerr << "vidmora-rec: " << problem << "\n";
            return 2;
        }
    }
    if (!options.AudioFile.empty()) recorder.SetMergeAudioFile(options.AudioFile);
    const bool compressorGiven =
        std::any_of(options.Settings.begin(), options.Settings.end(),
                    [](const auto& setting) { return setting.first == "SelectedCompressor"; });
    if (options.ListCodecs || !options.Codec.empty() || !compressorGiven) {
        // The compressors that take the frames these settings record.
        if (recorder.ScreenArea().ScreenRegion() == FullScreen) recorder.SetAreaToScreen();
        recorder.GetVideoCompressors();
        if (options.ListCodecs) {
            for (int i = 0; i < recorder.CompressorCount(); ++i) {
                const ICINFO& entry = recorder.CompressorTable(i);
                std::cout << FourCCText(entry.fccHandler) << "  " << IcText(entry.szName, 16)
                          << "  " << IcText(entry.szDescription, 128) << "\n";
            }
            return 0;
        }
        if (options.Codec.empty()) {
            // The first compressor that takes these frames, as the window starts with (none
            // when none does: the recorder then asks).
            recorder.SetSelectedCompressor(recorder.CompressorCount() > 0 ? 0 : -1);
        } else {
            const int selected = recorder.FindCompressor(FourCCFromText(options.Codec));
            if (selected == -1) {
                std::cerr << "vidmora-rec: no compressor " << options.Codec
                          << " that takes these frames (see --list-codecs)\n";
                return 2;
            }
            recorder.SetSelectedCompressor(selected);
        }
    }
    if (!options.AudioInput.empty()) {
        const std::vector<std::string>& inputs = recorder.GetAudioInputs();
        if (std::find(inputs.begin(), inputs.end(), options.AudioInput) == inputs.end()) {
            std::cerr << "vidmora-rec: no audio input named \"" << options.AudioInput
                      << "\" (--list-audio-inputs lists them)\n";
            return 2;
        }
        recorder.SetAudioInput(options.AudioInput);
    }
    // A second source that is not there is told by the recording, which goes on without it.
    recorder.SetSecondAudioInput(options.SecondAudioInput);
    recorder.SetAudioTracksSeparate(options.AudioTracksSeparate);
    recorder.SetAudioCodec(options.AudioCodec);
    if (options.ListAudioInputs) {
        PrintAudioInputs(recorder);
        return 0;
    }

    std::mutex output;
    std::atomic<bool> failed{false};
    recorder.OnError = [&](TOrvane*, const std::string& text) {
        std::lock_guard guard(output);
        std::cerr << "\nerror: " << text << std::endl;
        failed = true;
    };
    recorder.OnQuestion = [&](TOrvane*, const TUserQuestion& question) {
        std::lock_guard guard(output);
        std::cerr << "\nNotice: " << question.Text << "\n"
                  << (question.Kind == TUserQuestion::YesNo
                          ? (options.AnswerYes ? "-> Yes" : "-> No")
                          : "-> OK")
                  << std::endl;
        return options.AnswerYes;
    };
    recorder.OnUpdate = [&](TOrvane* r) {
        std::lock_guard guard(output);
        std::printf("%s%s  frames %d  dropped %d  %.1f fps   ", ProgressStart(),
                    r->ElapsedTimeText().c_str(), r->CapturedFrames(), r->DroppedFrames(),
                    r->CurrentCapturedFPS());
        std::fflush(stdout);
    };
    std::string pathInTrash;
    recorder.OnMovedToTrash = [&](TOrvane*, const std::string& path) {
        std::lock_guard guard(output);
        pathInTrash = path;
    };
    // --OvelayDrawing=true draws the demo overlay into the frames, as the window does.
    recorder.OnOverlay = [](TOrvane* r, TBitmap& frame, int, int) {
        DrawDemoOverlay(frame.Image(), QString::fromStdString(r->ORV_Version()), DemoLogoFile());
    };
    int lastPercent = -1;
    recorder.OnSaving = [&](TOrvane*, int percent, const std::string& caption, bool&) {
        std::lock_guard guard(output);
        if (percent == lastPercent) return;
        lastPercent = percent;
        if (percent % 10 != 0 && ProgressStart()[0] == '\n') return;
        std::printf("%s%s %d%%   ", ProgressStart(), caption.c_str(), percent);
        std::fflush(stdout);
    };

    const std::string target =
        !options.Output.empty()
            ? options.Output
            : CaptureFileName(options.Folder.empty() ? DefaultStorageFolder() : options.Folder,
                              QDateTime::currentDateTime(), ContainerExtension(options.Format));
    std::string problem = TargetProblem(target, options.AudioFile);
    if (problem.empty()) problem = recorder.TargetContainerProblem(target);
    if (problem.empty()) problem = MergeAudioFileProblem(options.AudioFile);
    if (!problem.empty()) {
        std::cerr << "vidmora-rec: " << problem << "\n";
        return 2;
    }
    bool stopAsked = false;
    TEndSignals endSignals;
    endSignals.OnSignal = [&](int) { stopAsked = true; };
    if (options.Preview) recorder.SetPreview(true);
    if (!recorder.StartRecording(target)) {
        std::cerr
            << "vidmora-rec: the recording could not start (a selected area needs the window)\n";
        return 1;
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
        if (!stopped && recorder.Recording() && (stopAsked || due)) {
            recorder.StopRecording();
            stopped = true;
        }
        QThread::msleep(10);
    }
    QCoreApplication::processEvents();
    std::printf("\n");
    if (!recorder.SaveSucceeded()) {
        std::lock_guard guard(output);
        if (!pathInTrash.empty())
            std::cerr << "vidmora-rec: " << MovedToTrashCaption << ": " << pathInTrash << "\n";
        else
            std::cerr << "vidmora-rec: nothing was saved"
                      << (failed ? "" : " (the recording was cancelled)") << "\n";
        return 1;
    }
    std::printf("%s\n", target.c_str());
    return 0;
}
