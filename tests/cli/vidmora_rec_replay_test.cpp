// SPDX-License-Identifier: GPL-3.0-or-later
// vidmora-rec --replay: saves on SIGUSR1, what its end saves, and a kill's kept seconds.
#include "counter_screen.h"
#include "recorder_fixture.h"
#include "test_window.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs the vidmora-rec program as a child process and checks which replay files it leaves behind.
// TReplayRecorder spawns the child; the tests steer it with signals and learn what it saved from
// the paths it prints, which go to a file that is reread on every query. One test ends the child
// with SIGTERM and compares the printed paths with the folder, the other kills it and starts a
// second child with --recover over the same folder and cache. The list of files is final once Wait
// has returned, because until then the child may still be saving.
extern char** environ;

namespace {

namespace fs = std::filesystem;

const vidmora::TRect Area{120, 120, 64, 32};

// A vidmora-rec recording a replay of Area into Folder, its temporary recordings in Cache and
// its standard output in a file.
class TReplayRecorder {
public:
    TReplayRecorder(const std::vector<std::string>& options, const std::string& folder,
                    const std::string& cache)
        : FOutput(folder + "/stdout.txt") {
        std::vector<std::string> arguments{VIDMORA_REC,
                                           "--folder",
                                           folder,
                                           "--ScreenArea.ScreenRegion=FixedStable",
                                           "--ScreenArea.ScreenLeft=" + std::to_string(Area.Left),
                                           "--ScreenArea.ScreenTop=" + std::to_string(Area.Top),
                                           "--ScreenArea.ScreenWidth=" + std::to_string(Area.Width),
                                           "--ScreenArea.ScreenHeight=" +
                                               std::to_string(Area.Height),
                                           "--RecordCursor=false",
                                           "--KeyFramesEvery=100"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        // The inherited XDG_CACHE_HOME is left out of the copy below, so the child finds one value
        // for it. With two entries of the same name it would be open which one counts.
        std::vector<std::string> environment{"XDG_CACHE_HOME=" + cache};
        for (char** each = environ; *each; ++each)
            if (std::string(*each).rfind("XDG_CACHE_HOME=", 0) != 0)
                environment.emplace_back(*each);
        // Both arrays point into the strings of the vectors above, so those vectors must not
        // change until posix_spawn has returned. Each array ends with the null pointer that exec
        // expects.
        std::vector<char*> argv, envp;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        for (std::string& variable : environment)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        // O_TRUNC matters when a second recorder uses the same folder: its output starts empty, so
        // SavedFiles does not list paths printed by the first.
        posix_spawn_file_actions_addopen(&files, 1, FOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&files, 2, (folder + "/stderr.txt").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // posix_spawn returns the error number itself and leaves the pid unspecified on failure,
        // hence the explicit -1 that Started and the destructor test.
        if (posix_spawn(&FPid, VIDMORA_REC, &files, nullptr, argv.data(), envp.data()) != 0)
            FPid = -1;
        posix_spawn_file_actions_destroy(&files);
    }
    ~TReplayRecorder() {
        // A failed ASSERT leaves the test early, and the child would go on recording without this.
        // After Wait the pid is -1 and there is nothing left to end.
        if (FPid > 0) {
            kill(FPid, SIGKILL);
            Wait();
        }
    }
    bool Started() const { return FPid > 0; }
    // Call it only between a successful start and Wait. Afterwards FPid is -1, and kill takes that
    // as every process the user may signal.
    void Signal(int signal) const { kill(FPid, signal); }
    // Its exit status; -1 when a signal ended it.
    int Wait() {
        int status = 0;
        waitpid(FPid, &status, 0);
        // The pid is free for reuse once the child is reaped, so it is forgotten here before
        // anything can signal it again.
        FPid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The lines of its standard output that name files.
    std::vector<std::string> SavedFiles() const {
        std::ifstream output(FOutput);
        std::vector<std::string> files;
        for (std::string line; std::getline(output, line);)
            if (line.rfind('/', 0) == 0) files.push_back(line);
        return files;
    }
    std::vector<std::string> WaitForSavedFiles(std::size_t count) const {
        // Gives up after 400 steps of 50 ms and then returns whatever is there, so callers check
        // the size themselves.
        for (int waited = 0; waited < 20000 && SavedFiles().size() < count; waited += 50)
            RunFor(50);
        return SavedFiles();
    }

private:
    std::string FOutput;
    pid_t FPid = -1;
};

// Looks at the folder's own entries, directories included, in no particular order. An empty prefix
// matches all of them, and a folder that does not exist makes the iterator throw.
std::vector<std::string> FilesIn(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            files.push_back(entry.path().string());
    return files;
}

} // namespace

TEST(VidmoraRecReplay, SavesOnSigusr1AndAtItsEndOnlyWhenAsked) {
    REQUIRE_DISPLAY();
    const TTestWindow window(Area, {0x336699});
    for (const bool saveOnExit : {false, true}) {
        SCOPED_TRACE(saveOnExit);
        QTemporaryDir folder, cache;
        std::vector<std::string> options{"--replay", "2"};
        if (saveOnExit) options.push_back("--replay-save-on-exit");
        TReplayRecorder recorder(options, folder.path().toStdString(), cache.path().toStdString());
        ASSERT_TRUE(recorder.Started());
        // Longer than the 2 s replay, so that there is more behind the signal than the file may
        // keep.
        RunFor(3000);
        recorder.Signal(SIGUSR1);
        // The first save has to be printed before SIGTERM is sent, otherwise the save at the end
        // could not be told from it.
        ASSERT_EQ(recorder.WaitForSavedFiles(1).size(), 1u);
        EXPECT_TRUE(fs::exists(recorder.SavedFiles()[0]));
        recorder.Signal(SIGTERM);
        EXPECT_EQ(recorder.Wait(), 0);
        const std::vector<std::string> saved = recorder.SavedFiles();
        ASSERT_EQ(saved.size(), saveOnExit ? 2u : 1u);
        // Only replays, each a file it printed, of 2 s and what comes before their key frame.
        std::vector<std::string> inFolder = FilesIn(folder.path().toStdString(), "Replay");
        EXPECT_EQ(FilesIn(folder.path().toStdString(), "Capture").size(), 0u);
        std::sort(inFolder.begin(), inFolder.end());
        std::vector<std::string> printed = saved;
        std::sort(printed.begin(), printed.end());
        EXPECT_EQ(inFolder, printed);
        for (const std::string& file : saved) {
            // The recording has 50 frames a second, so a key frame every 100 frames is one every 2
            // s. The file may start up to that much before the 2 s asked for: from 95 to 205
            // frames pass.
            const double seconds = std::stod(ProbeVideo(file)["nb_frames"]) / 50;
            EXPECT_GE(seconds, 2.0 - 0.1) << file;
            EXPECT_LE(seconds, 4.0 + 0.1) << file;
        }
    }
}

TEST(VidmoraRecReplay, AKilledReplayIsRecoveredWithTheSecondsItKeptAndNoMore) {
    REQUIRE_DISPLAY();
    TCounterScreen counter(Area);
    QTemporaryDir folder, cache;
    {
        TReplayRecorder recorder({"--replay", "3", "--RecordType=CompressOnFly"},
                                 folder.path().toStdString(), cache.path().toStdString());
        ASSERT_TRUE(recorder.Started());
        counter.Start();
        counter.CountUntil(8.5);
        recorder.Signal(SIGKILL);
        recorder.Wait();
    }
    // The kill gave the child no chance to save, so a replay found later can come only from the
    // recovery.
    ASSERT_TRUE(FilesIn(folder.path().toStdString(), "Replay").empty());
    TReplayRecorder recovery({"--recover"}, folder.path().toStdString(),
                             cache.path().toStdString());
    ASSERT_EQ(recovery.Wait(), 0);
    const std::vector<std::string> recovered = FilesIn(folder.path().toStdString(), "Replay");
    ASSERT_EQ(recovered.size(), 1u);
    const std::vector<int> counters = RecordedCounters(recovered[0], Area, 50);
    ASSERT_FALSE(counters.empty());
    // The last 3 s before the kill, from a key frame at most 2 s before them; a kill loses
    // about the last second.
    const double seconds = counters.size() / 50.0;
    EXPECT_GE(seconds, 3.0 - 0.1);
    EXPECT_LE(seconds, 3.0 + 2.0 + 0.2);
    EXPECT_GE(counters.back(), 7);
    // With the count at 8.5 when the kill comes, 1 lost, 3 kept and 2 back to the key frame, the
    // oldest frame dates from about 2.5. A smaller counter would mean that older seconds were kept
    // too.
    EXPECT_GE(counters.front(), 2);
    EXPECT_TRUE(FilesIn(cache.path().toStdString() + "/vidmora", "").empty())
        << "the recording folder is gone";
}
