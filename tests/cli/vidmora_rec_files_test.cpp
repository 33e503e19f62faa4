// SPDX-License-Identifier: GPL-3.0-or-later
// What vidmora-rec does with the files it is given and the temporary files it makes.
#include "avi_test_files.h"
#include "media_tools.h"
#include "own_trash.h"
#include "pipe_microphone.h"
#include "recorder_fixture.h"
#include "synthetic_input.h"
#include "test_window.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <X11/keysym.h>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts vidmora-rec as a child process and judges it from outside: by its exit status, its
// stderr, the files in the target folder and what stays in its cache. RunRecorder spawns it with a
// cache folder of the test's own, waits for its end and hands back a TRun; LeftInCache then lists
// what the run left behind. The tests read status 0 as done, 1 as cancelled or not recovered and 2
// as refused. For sound, a computed ramp goes in as a WAV file and the decoded recording is
// compared with the same formula. The last test goes through RunCommand and a timeout instead,
// because there a hang is the failure to catch.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Status stays -1 when the spawn fails or a signal ends the child, so neither can pass for one of
// the exit codes 0, 1 and 2 that the tests expect.
struct TRun {
    int Status = -1;
    std::string Errors;
};

// Runs vidmora-rec with Arguments as they are (no shell) and its temporary recordings in
// Cache; output goes to files in Folder. WhileRunning, when given, runs once it has started.
TRun RunRecorder(const std::vector<std::string>& arguments, const std::string& cache,
                 const std::string& folder, const std::function<void()>& whileRunning = {}) {
    std::vector<std::string> environment{"XDG_CACHE_HOME=" + cache};
    // An inherited XDG_CACHE_HOME is dropped, because with two entries of one name it would be
    // open which of them the child reads. The rest is read afresh at each call, so variables a
    // test has set by then reach the child.
    for (char** each = environ; *each; ++each)
        if (std::string(*each).rfind("XDG_CACHE_HOME=", 0) != 0) environment.emplace_back(*each);
    // argv and envp only borrow their strings. The const_cast is there for the signature of
    // posix_spawn, which does not write to them.
    std::vector<char*> argv{const_cast<char*>(VIDMORA_REC)}, envp;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // Pointers are taken only now that environment is complete: growing it later could move the
    // strings and leave envp dangling. Both arrays must end in a null pointer.
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    // Emptied at every run by O_TRUNC, so Errors holds the messages of this run alone. The file
    // stays in folder, and a test that lists that folder has to expect it.
    const std::string errorFile = folder + "/stderr.txt";
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t child = 0;
    TRun run;
    // posix_spawn returns an error number rather than setting errno. On failure whileRunning is
    // not called and there is no child to wait for.
    if (posix_spawn(&child, VIDMORA_REC, &files, nullptr, argv.data(), envp.data()) == 0) {
        // The child may still be starting up here, so the callback has to wait by itself for the
        // state it needs. The waitpid after it has no time limit: the arguments or the callback
        // must bring the recorder to an end.
        if (whileRunning) whileRunning();
        int status = 0;
        waitpid(child, &status, 0);
        run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&files);
    // Read only after the child has ended, when all it wrote is in the file.
    std::ifstream errors(errorFile);
    run.Errors.assign(std::istreambuf_iterator<char>(errors), {});
    return run;
}

// The entries left in the folder of the temporary recordings.
std::vector<std::string> LeftInCache(const std::string& cache) {
    // Folders are listed as well as files, so an emptied but not removed recording folder counts
    // as left behind. With the error code given, a missing vidmora folder yields an empty list
    // instead of an exception.
    std::vector<std::string> left;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(cache + "/vidmora", error))
        left.push_back(entry.path().string());
    return left;
}

// A fixed area of 64x32 without compression; the Esc test opens its window with the same size.
const std::vector<std::string> SmallArea{
    "--RecordType=NoCompress", "--ScreenArea.ScreenRegion=FixedStable",
    "--ScreenArea.ScreenWidth=64", "--ScreenArea.ScreenHeight=32"};

// Takes the first list by value, so a shared one such as SmallArea is extended only in the copy.
std::vector<std::string> With(std::vector<std::string> arguments,
                              const std::vector<std::string>& more) {
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// A ramp over most of the 16-bit range, a step each frame: the sound of the WAV files below.
constexpr int RampFrames = 4000; // half a second at SampleRate

// The ramp in channel Channel; the odd (right) channels have it inverted, unless all are Alike.
std::int16_t RampSample(int frame, int channel, bool alike) {
    // Frame 0 gives -32000 and frame 3999 gives 3999 * 16 - 32000 = 31984, so the cast never
    // overflows. Neighbouring frames differ by 16, which makes a shift of even one frame exceed a
    // tolerance of 1.
    const auto value = static_cast<std::int16_t>(frame * 16 - 32000);
    // ~value is -value - 1, so -32000 becomes 31999, again within 16 bits. Swapped or mixed
    // channels therefore show up as large differences.
    return alike || channel % 2 == 0 ? value : static_cast<std::int16_t>(~value);
}

// How a WAV file stores a sample of the ramp; the bits below the ramp's 16 go in a conversion.
using TPutSample = void (*)(TBytes&, std::int16_t);
void PutS16(TBytes& bytes, std::int16_t value) {
    Put16(bytes, static_cast<std::uint16_t>(value));
}
// The filler goes in first, as the lowest byte of a little-endian sample. 0x5A is 90 of 256, less
// than half a 16-bit step, so cutting it off and rounding to nearest both give the ramp's value.
void PutS24(TBytes& bytes, std::int16_t value) {
    bytes.push_back(0x5A);
    PutS16(bytes, value);
}
void PutS32(TBytes& bytes, std::int16_t value) {
    Put16(bytes, 0x5A5A);
    PutS16(bytes, value);
}
// Dividing by 32768, a power of two, is exact in a float: -32000 becomes -0.9765625, and
// multiplying back loses nothing.
void PutFloat(TBytes& bytes, std::int16_t value) {
    Put32(bytes, std::bit_cast<std::uint32_t>(value / 32768.0f));
}

// Samples are interleaved, all channels of a frame before the next frame: two channels of 16 bits
// make 4000 * 2 * 2 = 16000 bytes. The channel count and sample width in format must agree with
// channels and put; nothing here checks that.
TBytes RampWave(const TBytes& format, int channels, TPutSample put, bool alike = false) {
    TBytes samples;
    for (int frame = 0; frame < RampFrames; ++frame)
        for (int channel = 0; channel < channels; ++channel)
            put(samples, RampSample(frame, channel, alike));
    return WaveFile(format, samples);
}

} // namespace

TEST(VidmoraRecFiles, TargetsThatAreNoFilesAreRefusedAndLeftAlone) {
    QTemporaryDir folder, cache;
    const std::string directory = folder.filePath("folder.avi").toStdString();
    fs::create_directory(directory);
    const std::string fifo = folder.filePath("pipe.avi").toStdString();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Given as --audio-file in all four cases and as the target in the last, where writing the
    // recording would destroy its own input.
    const std::string sound = folder.filePath("sound.wav").toStdString();
    std::ofstream(sound) << "the sound to put into the recording";
    struct TCase {
        std::string Target, Reason;
    };
    for (const TCase& each :
         {TCase{directory, "it is a folder"}, TCase{"/dev/null", "it is not a regular file"},
          TCase{fifo, "it is not a regular file"},
          TCase{sound, "it is the sound file that goes into the recording"}}) {
        SCOPED_TRACE(each.Target);
        const TRun run =
            RunRecorder({"--seconds", "1", "--output", each.Target, "--audio-file", sound},
                        cache.path().toStdString(), folder.path().toStdString());
        EXPECT_EQ(run.Status, 2);
        EXPECT_NE(run.Errors.find("\"" + each.Target + "\": " + each.Reason), std::string::npos)
            << run.Errors;
    }
    // A refusal must not have removed or replaced the targets either, so their kinds and the
    // content of the sound file are checked after all the runs.
    EXPECT_TRUE(fs::is_directory(directory));
    EXPECT_TRUE(fs::is_fifo(fifo));
    std::ifstream kept(sound);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}),
              "the sound to put into the recording");
    EXPECT_TRUE(fs::exists("/dev/null"));
}

TEST(VidmoraRecFiles, NothingIsLeftInTheTemporaryFolder) {
    REQUIRE_DISPLAY();
    QTemporaryDir folder, cache;
    const std::string target = folder.filePath("rec.avi").toStdString();
    struct TCase {
        const char* Name;
        std::vector<std::string> Arguments;
    };
    // The cases share one cache, so --recover runs after a real recording and must find nothing of
    // it.
    for (const TCase& each :
         {TCase{"listing the codecs", {"--list-codecs"}},
          TCase{"a saved recording", With(SmallArea, {"--seconds", "1", "--output", target})},
          TCase{"recovering when there is nothing to recover", {"--recover"}}}) {
        SCOPED_TRACE(each.Name);
        const TRun run =
            RunRecorder(each.Arguments, cache.path().toStdString(), folder.path().toStdString());
        EXPECT_EQ(run.Status, 0) << run.Errors;
        EXPECT_EQ(LeftInCache(cache.path().toStdString()), std::vector<std::string>{});
    }
    // Written by the second case; checked last, so that it must also have survived the --recover
    // run.
    EXPECT_TRUE(fs::exists(target));
}

// Esc, which vidmora-rec takes from every program while it records, cancels the recording:
// it goes into the trash, and vidmora-rec says where, exiting as for any cancel.
TEST(VidmoraRecFiles, EscPutsTheRecordingIntoTheTrashAndSaysWhere) {
    REQUIRE_DISPLAY();
    const TTestWindow window({0, 0, 64, 32}, {0x336699, 0xFFCC00});
    const TOwnTrash trash;
    QTemporaryDir folder, cache;
    // The arguments below carry no --seconds, so it is Esc that has to end this recording and let
    // RunRecorder return.
    const std::string target = folder.filePath("rec.avi").toStdString();
    bool grabbed = false;
    const TRun run =
        RunRecorder(With(SmallArea, {"--output", target}), cache.path().toStdString(),
                    folder.path().toStdString(), [&grabbed] {
                        // Polls every 10 ms for up to 10 seconds until the key can no longer be
                        // grabbed by others, the sign that the recorder holds it. An Esc sent
                        // before that would not reach the recorder.
                        for (int waited = 0; waited < 10000 && !grabbed; waited += 10) {
                            grabbed = !OthersCanGrabKey(XK_Escape);
                            usleep(10000);
                        }
                        usleep(1500000); // a second and a half of frames
                        TSyntheticInput().Key(XK_Escape);
                    });
    // Checked out here because an ASSERT inside the lambda would leave only the lambda, not the
    // test.
    ASSERT_TRUE(grabbed) << run.Errors;
    EXPECT_EQ(run.Status, 1) << run.Errors;
    const std::string inTrash = trash.File("rec.avi");
    // The newline is part of the search, so the message must end right after the path.
    EXPECT_NE(
        run.Errors.find("vidmora-rec: Recording cancelled (moved to the trash): " + inTrash + "\n"),
        std::string::npos)
        << run.Errors;
    EXPECT_EQ(trash.OriginalPath("rec.avi"), target);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(LeftInCache(cache.path().toStdString()), std::vector<std::string>{});
    ASSERT_TRUE(fs::exists(inTrash));
    // A frame count that can be probed shows that the cancelled file was finished properly. Ten
    // frames is a low bound for one and a half seconds, leaving room for a slow machine.
    EXPECT_GE(std::stoi(ProbeStream(inTrash, "v").at("nb_frames")), 10);
}

// Each kind of --audio-file: refused with its name and the reason before anything is recorded,
// or recorded as 16-bit PCM of one or two channels, its samples within Tolerance of the ramp's.
TEST(VidmoraRecFiles, SoundFilesAreCheckedBeforeRecordingAndConvertedIntoPcm) {
    REQUIRE_DISPLAY();
    QTemporaryDir folder, cache;
    const std::string target = folder.filePath("rec.avi").toStdString();
    const std::string video = folder.filePath("video.avi").toStdString();
    ASSERT_TRUE(WriteVideoFile(video, Frames, Positions));
    const TBytes pcm16 = RampWave(SoundFormat(1, 16, 2), 2, PutS16);
    const std::string text = "a text file, not a sound";
    struct TCase {
        const char* Name;
        // An empty TBytes is not the same as none: it makes a file of zero bytes, while nullopt
        // writes no file.
        std::optional<TBytes> File; // none: missing
        std::string Reason;         // why it is refused; empty when it is recorded
        int Channels = 0;           // recorded
        bool Alike = false;         // the ramp as RampSample has it
        int Tolerance = 0;
    };
    // Samples that are already 16-bit must come through unchanged, hence tolerance 0; converted or
    // mixed ones may be off by one. The header cut at 30 bytes still has the RIFF and WAVE marks
    // in its first 12, so it gets another reason than the empty file. An AVI file starts with RIFF
    // too and must be told apart by what follows.
    const std::vector<TCase> cases = {
        {"a missing file", std::nullopt, "No such file or directory"},
        {"an empty file", TBytes{}, "not a WAV file"},
        {"a header cut short", TBytes(pcm16.begin(), pcm16.begin() + 30),
         "the WAV header is cut short or damaged"},
        {"a text file", TBytes(text.begin(), text.end()), "not a WAV file"},
        {"an AVI file", ReadBytes(video), "not a WAV file"},
        {"MPEG Layer-3", WaveFile(SoundFormat(85, 16, 2), TBytes(4000, 0x55)),
         "its sound cannot be converted (MPEG Layer-3"},
        {"16-bit PCM, as it is", pcm16, "", 2},
        {"16-bit PCM in a WAVEFORMATEXTENSIBLE, as it is",
         RampWave(SoundFormat(1, 16, 2, 0x3), 2, PutS16), "", 2},
        {"24-bit PCM in a WAVEFORMATEXTENSIBLE", RampWave(SoundFormat(1, 24, 1, 0x4), 1, PutS24),
         "", 1, false, 1},
        {"32-bit PCM", RampWave(SoundFormat(1, 32, 2), 2, PutS32), "", 2, false, 1},
        {"32-bit float", RampWave(SoundFormat(3, 32, 2), 2, PutFloat), "", 2, false, 1},
        // 5.1: the same in every channel, so that the mix down is the ramp again.
        {"six channels", RampWave(SoundFormat(1, 16, 6, 0x3F), 6, PutS16, true), "", 2, true, 1},
    };
    for (const TCase& each : cases) {
        SCOPED_TRACE(each.Name);
        // Named after the case, so no case finds the sound file of another, and the missing one is
        // really missing.
        const std::string sound = folder.filePath(QString(each.Name) + ".wav").toStdString();
        if (each.File) WriteBytes(sound, *each.File);
        // Otherwise a recording from an earlier case could be taken for the result of this one.
        std::filesystem::remove(target);
        const TRun run = RunRecorder(
            With(SmallArea, {"--seconds", "1", "--output", target, "--audio-file", sound}),
            cache.path().toStdString(), folder.path().toStdString());
        if (!each.Reason.empty()) {
            EXPECT_EQ(run.Status, 2);
            EXPECT_NE(run.Errors.find("vidmora-rec: " + sound + ": " + each.Reason),
                      std::string::npos)
                << run.Errors;
            EXPECT_FALSE(fs::exists(target));
            continue;
        }
        EXPECT_EQ(run.Status, 0) << run.Errors;
        // EXPECT does not end the case, and without a finished recording there is nothing to
        // probe.
        if (run.Status != 0) continue;
        auto audio = ProbeStream(target, "a", TAllowedMessage::ChannelLayoutGuess);
        // The number of streams in the whole file: the picture and one sound.
        EXPECT_EQ(audio["nb_streams"], "2");
        EXPECT_EQ(audio["codec_name"], "pcm_s16le");
        EXPECT_EQ(audio["channels"], std::to_string(each.Channels));
        EXPECT_EQ(audio["sample_rate"], std::to_string(SampleRate));
        const std::string decoded =
            Decode(target, "a", "-f s16le", TAllowedMessage::ChannelLayoutGuess);
        // For two channels 4000 * 2 = 8000 samples, or 16000 bytes. The sound lasts half a second
        // and the recording one, so an exact match means it was neither padded nor cut.
        const int samples = RampFrames * each.Channels;
        EXPECT_EQ(decoded.size(), 2u * samples);
        // The loop reads decoded by offset, so a wrong size must stop here.
        if (decoded.size() != 2u * samples) continue;
        int worst = 0, worstAt = 0;
        for (int at = 0; at < samples; ++at) {
            std::int16_t sample;
            std::memcpy(&sample, decoded.data() + 2 * at, 2);
            // Undoes the interleaving: with two channels, sample 5 is frame 2, channel 1, where
            // the ramp has ~(2 * 16 - 32000) = 31967. The subtraction is done in int and cannot
            // overflow.
            const int off =
                std::abs(sample - RampSample(at / each.Channels, at % each.Channels, each.Alike));
            // Only the largest deviation is kept, so a bad conversion gives one message instead of
            // thousands.
            if (off > worst) {
                worst = off;
                worstAt = at;
            }
        }
        EXPECT_LE(worst, each.Tolerance) << "at sample " << worstAt;
    }
}

// A codec the target's container cannot hold: refused with the reason, nothing recorded.
TEST(VidmoraRecContainers, ACodecTheContainerCannotHoldIsRefusedBeforeRecording) {
    QTemporaryDir folder, cache;
    const std::string target = folder.filePath("msvc.mp4").toStdString();
    struct TCase {
        std::vector<std::string> Arguments;
        std::string Message;
    };
    // The container comes from the extension of --output in the first and last case and from
    // --format in the others. With --folder the recorder picks the file name itself, so those
    // messages are matched only from the colon on. In the last case the sound codec is what gets
    // refused, not the video.
    for (const TCase& each :
         {TCase{{"--codec=MSVC", "--output", target},
                "\"" + target +
                    "\": MP4 files cannot hold MS Video 1 (MSVC) video; AVI and GIF files can."},
          TCase{
              {"--RecordType=NoCompress", "--format=mkv", "--folder", folder.path().toStdString()},
              ": Matroska (MKV) files cannot hold uncompressed frames; AVI and GIF files can."},
          TCase{{"--codec=H264", "--format=webm", "--folder", folder.path().toStdString()},
                ": WebM files cannot hold H.264 (H264) video; AVI, Matroska (MKV), MP4 and GIF "
                "files can."},
          TCase{{"--codec=AV01", "--UseAudioRecord=true", "--audio-codec=opus", "--output",
                 folder.filePath("opus.mp4").toStdString()},
                "opus.mp4\": MP4 files cannot hold Opus sound; Matroska (MKV) and WebM files "
                "can."}}) {
        SCOPED_TRACE(each.Message);
        const TRun run = RunRecorder(With(each.Arguments, {"--seconds", "1"}),
                                     cache.path().toStdString(), folder.path().toStdString());
        EXPECT_EQ(run.Status, 2);
        EXPECT_NE(run.Errors.find(each.Message), std::string::npos) << run.Errors;
        EXPECT_EQ(LeftInCache(cache.path().toStdString()), std::vector<std::string>{});
        // stderr.txt is RunRecorder's own file; anything beside it would be a recording that was
        // begun.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"stderr.txt"});
    }
}

TEST(VidmoraRecContainers, FormatNamesTheFilesOfTheFolder) {
    REQUIRE_DISPLAY();
    QTemporaryDir folder, cache;
    // A folder of its own keeps the recordings apart from stderr.txt.
    const std::string recordings = folder.filePath("recordings").toStdString();
    fs::create_directory(recordings);
    for (const char* format : {"mkv", "mp4"}) {
        SCOPED_TRACE(format);
        const TRun run = RunRecorder({"--seconds", "1", "--codec=H264", "--folder", recordings,
                                      std::string("--format=") + format},
                                     cache.path().toStdString(), folder.path().toStdString());
        ASSERT_EQ(run.Status, 0) << run.Errors;
        // Both formats record into the same folder, so the filter by extension is what makes one
        // file the right count each time.
        const QStringList files =
            QDir(QString::fromStdString(recordings))
                .entryList({QStringLiteral("Capture*.") + format}, QDir::Files);
        ASSERT_EQ(files.size(), 1) << files.join(' ').toStdString();
        // Matches a name like Capture2024-01-31-09-05-00.mkv. The anchors at both ends rule out
        // any addition, such as a counter or a second extension.
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral(R"(^Capture\d{4}-\d\d-\d\d-\d\d-\d\d-\d\d\.)") +
                               format + "$")
                .match(files[0])
                .hasMatch())
            << files[0].toStdString();
        EXPECT_EQ(ProbeVideo(recordings + "/" + files[0].toStdString())["codec_name"], "h264");
    }
    // An unknown format is refused as a bad argument, with the accepted ones listed.
    const TRun run =
        RunRecorder({"--format=mov"}, cache.path().toStdString(), folder.path().toStdString());
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Errors.find("bad value \"mov\" for --format: it takes avi|mkv|mp4|webm|gif"),
              std::string::npos)
        << run.Errors;
}

namespace {

// Seconds of a stream: the video's by its last packet's end, a sound's by its decoded samples
// (16-bit stereo at 48000 Hz).
double StreamSeconds(const std::string& file, const std::string& kind, int index = 0) {
    // Without packets the length is 0, which the caller's lower bound turns into a failure. The
    // index counts for sounds only.
    if (kind == "v") {
        const std::vector<TProbedPacket> packets = ProbePackets(file, "v");
        return packets.empty() ? 0 : packets.back().Time + packets.back().Duration;
    }
    const std::string decoded =
        Decode(file, kind, "-f s16le", TAllowedMessage::ChannelLayoutGuess, index);
    // A stereo frame of 16-bit samples takes 4 bytes, so a second is 192000 bytes and 384000 bytes
    // are 2.0 seconds. Sound of another rate or channel count would give a wrong length.
    return static_cast<double>(decoded.size()) / (4 * 48000);
}

// Two sources given as --audio-input twice, as separate tracks: two sound streams beside the
// picture, each as long as the picture within a frame, in every kind of file.
TEST(VidmoraRecSound, TwoSourcesAsSeparateTracksInEveryKindOfFile) {
    REQUIRE_PULSE();
    RestoreServerState();
    // Has to live until the last run is over, since every run records from it.
    const TSecondPipeSource second;
    ASSERT_TRUE(second.Loaded());
    QTemporaryDir folder, cache;
    // Goes with --PlayBack_FPS=25 and --Record_MSPF=40 below; the three must change together.
    constexpr double FrameSeconds = 0.04; // 25 frames a second
    for (const char* extension : {"avi", "mkv", "mp4"}) {
        SCOPED_TRACE(extension);
        const std::string target =
            folder.filePath(QStringLiteral("two.") + extension).toStdString();
        // SmallArea does not fit here, as its --RecordType=NoCompress asks for uncompressed
        // frames, so the area is written out beside --codec=H264.
        const TRun run =
            RunRecorder({"--ScreenArea.ScreenRegion=FixedStable", "--ScreenArea.ScreenWidth=64",
                         "--ScreenArea.ScreenHeight=32", "--codec=H264", "--PlayBack_FPS=25",
                         "--Record_MSPF=40", "--UseAudioRecord=true", "--AudioFormatIndex=19",
                         "--seconds", "2", "--audio-input", "mic", "--audio-input",
                         TSecondPipeSource::Name, "--audio-tracks=separate", "--output", target},
                        cache.path().toStdString(), folder.path().toStdString());
        ASSERT_EQ(run.Status, 0) << run.Errors;
        EXPECT_EQ(ProbeStream(target, "v")["nb_streams"], "3");
        const double video = StreamSeconds(target, "v");
        // Without this bound, an empty picture and two empty sounds would all be 0 seconds long
        // and pass as equal.
        EXPECT_GE(video, 1.9);
        // For a picture of 2.0 seconds each track may last from 1.96 to 2.04.
        for (int track : {0, 1})
            EXPECT_NEAR(StreamSeconds(target, "a", track), video, FrameSeconds)
                << "track " << track;
    }
}

} // namespace

// A recording folder holding what a recorder never makes (a description that is a link to
// /dev/zero, a pipe for the video) is left as it is and named at every start, which ends at
// once instead of waiting on the pipe or reading without end.
TEST(VidmoraRecFiles, AFolderOfPlantedFilesIsLeftAsItIsAndNamed) {
    QTemporaryDir cache;
    // Lies under vidmora in the cache, where the recorder keeps its temporary recordings. The
    // closing slash lets the file names below be appended directly.
    const std::string folder = cache.filePath("vidmora/Marrowby_planted/").toStdString();
    fs::create_directories(folder);
    fs::create_symlink("/dev/zero", folder + "recording.json");
    ASSERT_EQ(::mkfifo((folder + "tmpVideoStream.avi").c_str(), 0600), 0);
    // The second start shows that the first neither removed the folder nor stopped naming it.
    for (int start = 0; start < 2; ++start) {
        // RunRecorder would wait forever on a recorder that hangs. Here timeout ends it after 5
        // seconds and exits with 124, so the search for status 1 fails; otherwise it passes on the
        // recorder's own status, which echo prints behind the messages.
        const std::string said =
            RunCommand("XDG_CACHE_HOME='" + cache.path().toStdString() + "' timeout 5 " +
                       VIDMORA_REC + " --recover 2>&1; echo status $?");
        EXPECT_NE(said.find("it is kept in " + folder), std::string::npos) << said;
        EXPECT_NE(said.find("status 1\n"), std::string::npos) << said;
        // Reads the link itself: following it would reach /dev/zero and not show whether the link
        // had been replaced.
        EXPECT_EQ(fs::read_symlink(folder + "recording.json"), "/dev/zero");
        EXPECT_TRUE(fs::is_fifo(folder + "tmpVideoStream.avi"));
    }
}
