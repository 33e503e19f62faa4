// SPDX-License-Identifier: GPL-3.0-or-later
// vidmora-rec as a user meets it: command lines with their exit status, standard output and
// standard error, on the private display and sound server.
#include "media_tools.h"
#include "pipe_microphone.h"
#include "recorder_fixture.h"
#include "test_window.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct TResult {
    int Status = -1;
    std::string Out, Errors;
};

std::string ReadText(const std::string& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), {}};
}

// vidmora-rec started with Arguments (no shell) in Folder, with the variables of Environment
// set (an empty value unsets one); its standard streams go to files in Streams.
class TRecorderProcess {
public:
    TRecorderProcess(const std::vector<std::string>& arguments, const std::string& folder,
                     const std::string& streams,
                     const std::map<std::string, std::string>& environment = {})
        : FStreams(streams) {
        std::vector<std::string> variables;
        for (char** each = environ; *each; ++each) {
            const std::string variable = *each;
            if (!environment.count(variable.substr(0, variable.find('='))))
                variables.push_back(variable);
        }
        for (const auto& [name, value] : environment)
            if (!value.empty()) variables.push_back(name + "=" + value);
        std::vector<char*> argv{const_cast<char*>(VIDMORA_REC)}, envp;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        for (std::string& variable : variables)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, (streams + "/out").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&files, 2, (streams + "/err").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addchdir_np(&files, folder.c_str());
        if (posix_spawn(&FChild, VIDMORA_REC, &files, nullptr, argv.data(), envp.data()) != 0)
            FChild = -1;
        posix_spawn_file_actions_destroy(&files);
    }

    void Kill() { kill(FChild, SIGKILL); }

    TResult Wait() {
        TResult result;
        int status = 0;
        if (FChild > 0 && waitpid(FChild, &status, 0) == FChild && WIFEXITED(status))
            result.Status = WEXITSTATUS(status);
        result.Out = ReadText(FStreams + "/out");
        result.Errors = ReadText(FStreams + "/err");
        return result;
    }

private:
    std::string FStreams;
    pid_t FChild = -1;
};

// A folder to record in, one for the streams and one for the temporary recordings, each new.
struct TPlace {
    QTemporaryDir Work, Streams, Cache;
    std::string Folder() const { return Work.path().toStdString(); }
    std::string Path(const std::string& name) const { return Folder() + "/" + name; }

    TResult Run(const std::vector<std::string>& arguments,
                std::map<std::string, std::string> environment = {}) const {
        return Start(arguments, std::move(environment)).Wait();
    }
    TRecorderProcess Start(const std::vector<std::string>& arguments,
                           std::map<std::string, std::string> environment = {},
                           const std::string& in = "") const {
        environment.emplace("XDG_CACHE_HOME", Cache.path().toStdString());
        return TRecorderProcess(arguments, in.empty() ? Folder() : in, Streams.path().toStdString(),
                                environment);
    }
    // The files in the folder, and whatever is left of temporary recordings.
    std::set<std::string> Files() const {
        std::set<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(Folder()))
            if (!entry.is_directory()) files.insert(entry.path().string());
        for (const auto& entry : fs::recursive_directory_iterator(Cache.path().toStdString()))
            if (!entry.is_directory()) files.insert(entry.path().string());
        return files;
    }
};

const std::vector<std::string> SmallArea{"--ScreenArea.ScreenRegion=FixedStable",
                                         "--ScreenArea.ScreenWidth=64",
                                         "--ScreenArea.ScreenHeight=32"};

std::vector<std::string> With(std::vector<std::string> arguments,
                              const std::vector<std::string>& more) {
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// The file plays whole: ffprobe and a decode of every frame by ffmpeg say nothing.
void ExpectPlayable(const std::string& file) {
    EXPECT_FALSE(ProbePackets(file, "v").empty()) << file;
    EXPECT_EQ(DecoderWarnings(file), "") << file;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

// What is refused: exit status 2, one line on standard error naming the option, nothing
// recorded, nothing left behind.
TEST(VidmoraRecCommandLine, RefusedCommandLinesRecordNothing) {
    REQUIRE_DISPLAY();
    const TPlace place;
    std::ofstream(place.Path("there.avi")) << "a file of the user's";
    const std::string there = place.Path("there.avi");
    struct TCase {
        std::vector<std::string> Arguments;
        std::string Errors; // what standard error holds
    };
    const std::string longName(250, 'n');
    for (const TCase& each : std::vector<TCase>{
             {{"--secnds", "5"},
              "vidmora-rec: unknown option --secnds; did you mean --seconds? (see --help)\n"},
             {{"--seconds", "inf"}, "bad value \"inf\" for --seconds"},
             {{"-t", "1", "-o", "x.mov"},
              "vidmora-rec: --output \"x.mov\": the extension names the kind of file: .avi, .mkv, "
              ".mp4"},
             {{"-t", "1", "-o", "x"}, "--output \"x\": the extension names the kind of file"},
             {{"-t", "1", "-o", "gone/x.avi"},
              "--output \"gone/x.avi\": there is no folder gone\n"},
             {{"-t", "1", "-o", longName + ".avi"}, "the name is longer than a file system holds"},
             {{"-t", "1", "-o", there},
              "\"" + there + "\": the file is there already (-y, --overwrite replaces it)\n"},
             {{"-t", "1", "--ScreenArea.ScreenWidth=0"},
              "bad value \"0\" for --ScreenArea.ScreenWidth: it takes a whole number from 1 to "
              "32767"},
             {{"-t", "1", "--AudioFormatIndex", "2147483647"},
              "--AudioFormatIndex: it takes a whole number from 0 to 19"},
             {{"-t", "1", "--KeyFramesEvery=0"}, "--KeyFramesEvery: it takes a whole number"},
             {{"-t", "1", "--ScreenArea.ScreenRegion=FreeHand"},
              "it takes one of FullScreen|FixedStable|FixedMoving"},
             {{"-t", "1", "--fps", "30", "--Record_MSPF=40"},
              "--fps sets PlayBack_FPS and Record_MSPF; give either --fps or those\n"},
             {{"-t", "1", "--PlayBack_FPS=30", "--audio-file", there},
              "A recording with sound must play in real time, but a frame every 20 ms at 30 fps "
              "plays 1.7x slower: slow motion."},
             {{"-c", "nope", "-t", "1"},
              "--codec nope: no compressor of that FourCC takes these frames"},
         }) {
        SCOPED_TRACE(each.Arguments[0] + " " + each.Arguments[1]);
        const TResult result = place.Run(each.Arguments);
        EXPECT_EQ(result.Status, 2);
        EXPECT_EQ(result.Out, "");
        EXPECT_NE(result.Errors.find(each.Errors), std::string::npos) << result.Errors;
        EXPECT_EQ(Lines(result.Errors).size(), 1u) << result.Errors;
        EXPECT_EQ(place.Files(), std::set<std::string>{there});
        EXPECT_EQ(ReadText(there), "a file of the user's");
    }
}

TEST(VidmoraRecCommandLine, VersionAndHelpGoToStandardOutput) {
    const TPlace place;
    for (const char* option : {"--version", "-V"}) {
        const TResult result = place.Run({option});
        EXPECT_EQ(result.Status, 0);
        EXPECT_EQ(result.Out, std::string("vidmora-rec ") + VIDMORA_VERSION + "\n");
        EXPECT_EQ(result.Errors, "");
    }
    const TResult help = place.Run({"-h"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_EQ(help.Out.rfind("Usage: vidmora-rec [OPTION]...", 0), 0u) << help.Out;
    EXPECT_EQ(help.Errors, "");
}

// Short options, a codec named in small letters, a name under ~/, --fps: the file plays in
// real time for as long as was asked, and standard output holds its path alone.
TEST(VidmoraRecCommandLine, RecordsWithShortOptionsAndPrintsOnlyThePath) {
    REQUIRE_DISPLAY();
    const TPlace place;
    const TResult result =
        place.Run(With(SmallArea, {"-t", "2", "-r", "25", "-c", "h264", "-o", "~/x.mkv"}),
                  {{"HOME", place.Folder()}});
    ASSERT_EQ(result.Status, 0) << result.Errors;
    EXPECT_EQ(result.Out, place.Path("x.mkv") + "\n");
    auto probe = ProbeStream(place.Path("x.mkv"), "v");
    EXPECT_EQ(probe["codec_name"], "h264");
    EXPECT_EQ(probe["r_frame_rate"], "25/1");
    const std::vector<TProbedPacket> packets = ProbePackets(place.Path("x.mkv"), "v");
    ASSERT_FALSE(packets.empty());
    EXPECT_NEAR(packets.back().Time + packets.back().Duration, 2.0, 0.1);
    ExpectPlayable(place.Path("x.mkv"));

    // A time-lapse without sound is said once, and recorded.
    const TResult timeLapse =
        place.Run(With(SmallArea, {"-q", "-t", "1", "--Record_MSPF=100", "-o", "lapse.avi"}));
    EXPECT_EQ(timeLapse.Status, 0) << timeLapse.Errors;
    EXPECT_EQ(timeLapse.Errors,
              "vidmora-rec: a frame every 100 ms at 50 fps: the file plays 5x faster: a "
              "time-lapse\n");
    EXPECT_EQ(timeLapse.Out, place.Path("lapse.avi") + "\n");
}

// Not on a terminal, progress is a line every 5 seconds on standard error; --quiet prints none.
TEST(VidmoraRecCommandLine, ProgressGoesToStandardErrorEveryFiveSeconds) {
    REQUIRE_DISPLAY();
    const TPlace place;
    const TResult result = place.Run(With(SmallArea, {"-t", "6", "-o", "p.avi"}));
    ASSERT_EQ(result.Status, 0) << result.Errors;
    EXPECT_EQ(result.Out, place.Path("p.avi") + "\n");
    const QRegularExpression progress(QStringLiteral(
        R"(^0:00:0[45]\.\d  \d+ frames  \d+ dropped  \d+\.\d fps  \d+\.\d MB  p\.avi$)"));
    int progressLines = 0;
    for (const std::string& line : Lines(result.Errors))
        if (progress.match(QString::fromStdString(line)).hasMatch()) ++progressLines;
    EXPECT_EQ(progressLines, 1) << result.Errors;

    const TResult quiet = place.Run(With(SmallArea, {"-q", "-t", "1", "-o", "q.avi"}));
    EXPECT_EQ(quiet.Status, 0);
    EXPECT_EQ(quiet.Errors, "");
    EXPECT_EQ(quiet.Out, place.Path("q.avi") + "\n");
}

// Names from the start time: one after another and two at once, each recording its own file.
TEST(VidmoraRecCommandLine, NamesFromTheStartTimeNeverCollide) {
    REQUIRE_DISPLAY();
    const TPlace place;
    const std::vector<std::string> arguments =
        With(SmallArea, {"-q", "-t", "0.2", "--folder", "made/here"});
    std::set<std::string> printed;
    for (int run = 0; run < 6; ++run) {
        const TResult result = place.Run(arguments);
        ASSERT_EQ(result.Status, 0) << result.Errors;
        printed.insert(result.Out);
    }
    // Two at once, each with a folder for its streams.
    const QTemporaryDir otherStreams;
    TRecorderProcess first = place.Start(arguments);
    TRecorderProcess second(arguments, place.Folder(), otherStreams.path().toStdString(),
                            {{"XDG_CACHE_HOME", place.Cache.path().toStdString()}});
    for (TResult result : {first.Wait(), second.Wait()}) {
        ASSERT_EQ(result.Status, 0) << result.Errors;
        printed.insert(result.Out);
    }
    EXPECT_EQ(printed.size(), 8u);
    std::set<std::string> files;
    for (const std::string& out : printed) {
        const std::string file = out.substr(0, out.size() - 1);
        EXPECT_EQ(out.back(), '\n');
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral(R"(/made/here/Capture\d{4}(-\d\d){5}(-\d+)?\.avi$)"))
                .match(QString::fromStdString(file))
                .hasMatch())
            << file;
        files.insert(file);
        ExpectPlayable(file);
    }
    EXPECT_EQ(place.Files(), files);
}

TEST(VidmoraRecCommandLine, OverwriteReplacesAnExistingOutput) {
    REQUIRE_DISPLAY();
    const TPlace place;
    std::ofstream(place.Path("x.avi")) << "an earlier file";
    const TResult result = place.Run(With(SmallArea, {"-q", "-y", "-t", "0.5", "-o", "x.avi"}));
    ASSERT_EQ(result.Status, 0) << result.Errors;
    EXPECT_EQ(result.Out, place.Path("x.avi") + "\n");
    ExpectPlayable(place.Path("x.avi"));
}

// A recording killed while it records is recovered by the next start wherever that starts:
// into the file its command line named, relative to the folder it was started in.
TEST(VidmoraRecCommandLine, ARecoveryGoesWhereTheKilledRunWasToSave) {
    REQUIRE_DISPLAY();
    const TPlace place;
    const QTemporaryDir elsewhere;
    TRecorderProcess killed = place.Start(With(SmallArea, {"-q", "-o", "rel.avi"}));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    killed.Kill();
    killed.Wait();
    const TResult recovered = place.Start({"--recover"}, {}, elsewhere.path().toStdString()).Wait();
    EXPECT_EQ(recovered.Status, 0) << recovered.Errors;
    EXPECT_EQ(recovered.Out, place.Path("rel.avi") + "\n");
    // Its progress and what it did, no word of a library.
    const QRegularExpression expected(
        QStringLiteral(R"(^(Recovering \d+%|vidmora-rec: recovered an earlier recording)$)"));
    for (const std::string& line : Lines(recovered.Errors))
        EXPECT_TRUE(expected.match(QString::fromStdString(line)).hasMatch()) << line;
    ExpectPlayable(place.Path("rel.avi"));
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

// Without a display nothing is recorded and nothing is left behind; the codec list says so too.
TEST(VidmoraRecCommandLine, WithoutADisplayItSaysWhichAndExitsOne) {
    const TPlace place;
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"-t", "1", "-o", "x.avi"}, {"--list-codecs"}}) {
        const TResult result = place.Run(arguments, {{"DISPLAY", ":1999"}});
        EXPECT_EQ(result.Status, 1);
        EXPECT_EQ(result.Out, "");
        EXPECT_EQ(result.Errors, "vidmora-rec: cannot open display :1999\n");
        EXPECT_EQ(place.Files(), std::set<std::string>{});
    }
}

// Naming a source records its sound, 48000 Hz 16-bit stereo, and the server's default source
// stays what it was; a name the server does not have is refused with the list.
TEST(VidmoraRecCommandLine, ANamedSourceRecordsSoundAndLeavesTheDefaultAlone) {
    REQUIRE_DISPLAY();
    REQUIRE_PULSE();
    RestoreServerState();
    const TPlace place;
    TPipeMicrophone microphone("VIDMORA_MIC48_FIFO", 48000 * 4);
    ASSERT_TRUE(microphone.Available());
    microphone.Feed(KnownSamples(48000 * 4, 3.0));
    const TResult result =
        place.Run(With(SmallArea, {"-q", "-t", "2", "-a", "mic48", "-o", "s.avi"}));
    microphone.Stop();
    ASSERT_EQ(result.Status, 0) << result.Errors;
    EXPECT_EQ(result.Errors, "");
    auto sound = ProbeStream(place.Path("s.avi"), "a", TAllowedMessage::ChannelLayoutGuess);
    EXPECT_EQ(sound["sample_rate"], "48000");
    EXPECT_EQ(sound["channels"], "2");
    const std::string samples =
        Decode(place.Path("s.avi"), "a", "-f s16le", TAllowedMessage::ChannelLayoutGuess);
    // About as long as the picture (what waited in the pipe before the start comes on top).
    const std::vector<TProbedPacket> frames = ProbePackets(place.Path("s.avi"), "v");
    ASSERT_FALSE(frames.empty());
    EXPECT_GE(frames.back().Time, 1.9);
    EXPECT_NEAR(samples.size() / (4.0 * 48000), frames.back().Time + frames.back().Duration, 0.4);
    EXPECT_NE(samples.find_first_not_of('\0'), std::string::npos) << "all silence";
    EXPECT_EQ(RunCommand("pactl get-default-source"), "mic\n");

    const TResult unknown = place.Run({"-t", "1", "-a", "nosuch", "-o", "n.avi"});
    EXPECT_EQ(unknown.Status, 2);
    EXPECT_EQ(
        unknown.Errors.rfind("vidmora-rec: no sound source \"nosuch\"; the sources are:\n", 0), 0u)
        << unknown.Errors;
    EXPECT_NE(unknown.Errors.find("\n  mic48\n"), std::string::npos) << unknown.Errors;
    EXPECT_FALSE(fs::exists(place.Path("n.avi")));
}

// Without a sound server the default source's sound is given up with a word and the picture
// saved; a source asked for by name is refused.
TEST(VidmoraRecCommandLine, WithoutASoundServerOnlyANamedSourceIsRefused) {
    REQUIRE_DISPLAY();
    const TPlace place;
    const std::map<std::string, std::string> noServer{{"PULSE_SERVER", "unix:/nonexistent"}};
    const TResult silent = place.Run(
        With(SmallArea, {"-q", "-t", "1", "--UseAudioRecord=true", "-o", "v.avi"}), noServer);
    EXPECT_EQ(silent.Status, 0) << silent.Errors;
    EXPECT_EQ(Lines(silent.Errors).size(), 1u) << silent.Errors;
    EXPECT_EQ(silent.Out, place.Path("v.avi") + "\n");
    EXPECT_EQ(ProbeStream(place.Path("v.avi"), "v")["nb_streams"], "1");

    const TResult named = place.Run({"-t", "1", "-a", "mic", "-o", "n.avi"}, noServer);
    EXPECT_EQ(named.Status, 2);
    EXPECT_EQ(named.Errors, "vidmora-rec: no sound source \"mic\": the sound server has none\n");
}
