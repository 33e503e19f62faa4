// SPDX-License-Identifier: GPL-3.0-or-later
// Folders that dead recorders left, made file by file: how much picture and sound the recovery
// saves from what is on disk, and what it does with what it cannot read.
#include "audio/wave_format.h"
#include "avi_test_files.h"
#include "engine/recording_folder.h"
#include "engine/recovery.h"
#include "engine/run_description.h"
#include "media_tools.h"
#include "pipe_microphone.h"
#include "recorder_fixture.h"
#include "small_file_system.h"
#include "test_window.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numeric>

using namespace vidmora;
namespace fs = std::filesystem;

namespace {

struct TLeftFolder {
    QTemporaryDir Root, Loose, Targets;
    std::string Folder = Root.filePath("Marrowby_2027-01-05-02-43-40-123_77_0/").toStdString();
    std::string Target = Targets.filePath("left.avi").toStdString();

    TLeftFolder() { fs::create_directory(Folder); }
    // A video of Positions frames at Fps, as a kill leaves it (a whole file reads the same).
    void Video(const std::string& name, int positions, std::uint32_t fps) const {
        std::vector<int> frames(static_cast<std::size_t>(positions));
        std::iota(frames.begin(), frames.end(), 0);
        ASSERT_TRUE(WriteVideoFile(Folder + name, frames, positions, {}, fps));
    }
    void Sound(const std::string& name, int samples) const {
        WriteBytes(Folder + name,
                   WaveFile(PcmFormat(TWaveFormatKind::Extensible), ::Sound(samples)));
    }
    void Description() const {
        TRunDescription description;
        description.TargetFileName = Target;
        description.RecordType = NoCompress;
        description.MsPerFrame = 33;
        description.UseAudio = true;
        ASSERT_EQ(WriteRunDescription(Folder, description), "");
    }
    std::vector<TRecoveryReport> Recover() const {
        return RecoverRecordings(nullptr, Root.path().toStdString(),
                                 Loose.path().toStdString() + "/");
    }
    std::string LooseFile(const std::string& name) const {
        return Loose.filePath(QString::fromStdString(name)).toStdString();
    }
};

// Frames and samples of the file's picture and sound (-1: no sound).
std::pair<int, int> Lengths(const std::string& file) {
    const int frames = std::stoi(ProbeStream(file, "v")["nb_frames"]);
    if (ProbeStream(file, "v")["nb_streams"] == "1") return {frames, -1};
    return {frames, std::stoi(ProbeStream(file, "a")["nb_frames"])};
}

} // namespace

// A real-time run places its frames at the playing rate (every 33.3 ms at 30 fps), so the
// picture's length is its positions over that rate: the sound on disk stays whole, and the
// picture ends in the frame where the sound ends.
TEST(LeftFolders, TheSoundOnDiskIsKeptWithinAFrameOfThePicture) {
    struct TCase {
        const char* Name;
        std::uint32_t Fps;
        int Positions;
        double SoundSeconds;
        int ExpectedFrames;
        int ExpectedSamples; // -1: no sound stream
    };
    const std::vector<TCase> cases = {
        {"killed at 120 s, 30 fps", 30, 3598, 119.0, 3570, 952000},
        {"killed at 30 s, 60 fps", 60, 1796, 29.0, 1740, 232000},
        {"killed at 30 s, 30 fps", 30, 898, 29.5, 885, 236000},
        {"a killed save, its sound whole", 30, 601, 20.033, 601, 160264},
        {"the sound longer than the picture", 30, 300, 10.5, 300, 80000},
        {"killed at 0.5 s before any sound was on disk", 30, 15, 0, 15, -1},
        {"one frame", 30, 1, 0.3, 1, 267},
    };
    for (const TCase& each : cases) {
        SCOPED_TRACE(each.Name);
        TLeftFolder left;
        left.Description();
        left.Video(TempVideoName, each.Positions, each.Fps);
        left.Sound(TempAudioName, static_cast<int>(std::lround(each.SoundSeconds * SampleRate)));
        const std::vector<TRecoveryReport> reports = left.Recover();
        ASSERT_EQ(reports.size(), 1u);
        ASSERT_EQ(reports[0].SavedFile, left.Target) << reports[0].Problem;
        const auto [frames, samples] = Lengths(left.Target);
        EXPECT_EQ(frames, each.ExpectedFrames);
        EXPECT_EQ(samples, each.ExpectedSamples);
        EXPECT_FALSE(fs::exists(left.Folder));
    }
}

TEST(LeftFolders, ARunThatEndedBeforeItsFirstFrameIsToldAndLeavesNoFile) {
    TLeftFolder left;
    left.Description();
    left.Video(TempVideoName, 0, 30);
    left.Sound(TempAudioName, 1600);
    const std::vector<TRecoveryReport> reports = left.Recover();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].SavedFile, "");
    EXPECT_FALSE(reports[0].Kept);
    EXPECT_NE(RecoveryMessage(reports[0]).find("before its first frame"), std::string::npos);
    EXPECT_FALSE(fs::exists(left.Target));
    EXPECT_FALSE(fs::exists(left.Folder));
}

// What can be read is saved under the folder's time; what cannot is kept and named.
TEST(LeftFolders, ADescriptionThatCannotBeReadDeletesNothing) {
    const std::vector<std::pair<const char*, std::string>> descriptions = {
        {"empty", ""},
        {"cut", R"({"targetBytes": "2f746d70", "recordTy)"},
        {"binary", std::string("\x00\xff\x13\x37", 4)},
        {"of the wrong types", R"({"targetBytes": 5, "recordType": "x"})"},
    };
    const std::string saved = "Capture2027-01-05-02-43-40.avi";
    for (const auto& [name, text] : descriptions) {
        SCOPED_TRACE(name);
        TLeftFolder left;
        std::ofstream(left.Folder + DescriptionFileName) << text;
        left.Video(TempVideoName, 60, 30);
        left.Sound(TempAudioName, 16000);
        const std::vector<TRecoveryReport> reports = left.Recover();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].SavedFile, left.LooseFile(saved)) << reports[0].Problem;
        EXPECT_EQ(Lengths(left.LooseFile(saved)), std::make_pair(60, 16000));
        EXPECT_FALSE(fs::exists(left.Folder));
    }
    {
        SCOPED_TRACE("missing, the picture alone");
        TLeftFolder left;
        left.Video(TempVideoName, 30, 30);
        const std::vector<TRecoveryReport> reports = left.Recover();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(Lengths(reports[0].SavedFile), std::make_pair(30, -1));
    }
    for (const char* video : {"", "not an AVI file"}) {
        SCOPED_TRACE(std::string("nothing to save, the video ") + (*video ? video : "missing"));
        TLeftFolder left;
        std::ofstream(left.Folder + DescriptionFileName) << "{";
        if (*video) std::ofstream(left.Folder + TempVideoName) << video;
        left.Sound(TempAudioName, 16000);
        const std::vector<TRecoveryReport> reports = left.Recover();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].SavedFile, "");
        EXPECT_NE(RecoveryMessage(reports[0]).find(left.Folder), std::string::npos);
        EXPECT_TRUE(fs::exists(left.Folder + TempAudioName));
        EXPECT_TRUE(fs::exists(left.Folder + DescriptionFileName));
    }
}

// A run whose save failed kept its picture and sound as Unsaved files in its folder.
TEST(LeftFolders, KeptUnsavedFilesAreSavedTogether) {
    TLeftFolder left;
    left.Video("Unsaved-2027-01-04-22-10-05-500.avi", 90, 30);
    left.Sound("Unsaved-2027-01-04-22-10-05-500.wav", 24000);
    const std::vector<TRecoveryReport> reports = left.Recover();
    ASSERT_EQ(reports.size(), 1u);
    const std::string saved = left.LooseFile("Capture2027-01-04-22-10-05.avi");
    EXPECT_EQ(reports[0].SavedFile, saved) << reports[0].Problem;
    EXPECT_EQ(Lengths(saved), std::make_pair(90, 24000));
    EXPECT_FALSE(fs::exists(left.Folder)) << "nothing is left in the folder";
}

// The cache's file system fills while the run records: the sound file that takes no more ends
// the run as a failed video write does, keeping what was written, and a later recovery saves
// the kept picture and sound together.
TEST(LeftFolders, AFullCacheEndsTheRunAndItsKeptFilesAreRecovered) {
    REQUIRE_DISPLAY();
    REQUIRE_PULSE();
    const TSmallFileSystem cache("1m");
    if (!cache.Mounted()) GTEST_SKIP() << "no tmpfs of our own (needs root)";
    RestoreServerState();
    const std::string cacheBefore = qEnvironmentVariable("XDG_CACHE_HOME").toStdString();
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(cache.Path()));
    const TRect area{100, 100, 64, 32};
    const TTestWindow window(area, {0x336699}); // a still screen: the picture takes little room
    TPipeMicrophone mic{"VIDMORA_MIC_FIFO", 16000};
    std::string folder;
    {
        TTestRecording run(area);
        run.Recorder.SetUseAudioRecord(true);
        // Sound of 176 kB a second, in writes larger than the picture's.
        run.Recorder.SetAudioFormatIndex(Stereo16bit44100Hz - 1);
        folder = run.Recorder.TempFolder();
        ASSERT_TRUE(run.Recorder.StartRecording(run.Target));
        ASSERT_TRUE(WaitForRecordStreams(1));
        mic.Feed(KnownSamples(16000, 20));
        // About 5 s of sound fill the file system; nobody stops the run.
        ASSERT_TRUE(WaitForRunEnd(run.Recorder, 15000));
        mic.Stop();
        EXPECT_FALSE(run.Recorder.SaveSucceeded());
        EXPECT_EQ(run.Log.Only({"Stop"}).size(), 1u);
        const std::vector<std::string> errors = run.Log.Only({"Error"});
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors[0], "Error: Error on write data to the sound file.\n" + folder +
                                 ": No space left on device");
        for (const std::string& error : errors) {
            EXPECT_EQ(error.find("completed"), std::string::npos) << error;
            EXPECT_EQ(error.find("unspecified"), std::string::npos) << error;
        }
        EXPECT_NE(errors.back().find("The recording was not saved; it is kept in"),
                  std::string::npos);
    }
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(cacheBefore));

    QTemporaryDir loose;
    const std::vector<TRecoveryReport> reports =
        RecoverRecordings(nullptr, cache.Path() + "/vidmora/", loose.path().toStdString() + "/");
    ASSERT_EQ(reports.size(), 1u);
    ASSERT_NE(reports[0].SavedFile, "") << reports[0].Problem;
    const auto [frames, samples] = Lengths(reports[0].SavedFile);
    // Picture and sound of the seconds before the disk filled, within a frame of each other.
    EXPECT_GE(samples, 3 * 44100);
    EXPECT_NEAR(frames * 0.02, samples / 44100.0, 0.02);
}
