// SPDX-License-Identifier: GPL-3.0-or-later
// Replay runs on the private display with the pipe microphone: a screen showing a counter that
// changes every second, and sound whose level tells the same counter, so that a saved replay
// tells which seconds it holds and whether its sound is in step with its picture.
#include "audio/wave_format.h"
#include "counter_screen.h"
#include "engine/replay_ring.h"
#include "media_tools.h"
#include "pipe_microphone.h"
#include "recorder_fixture.h"
#include "test_window.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>
#include <filesystem>
#include <sys/stat.h>

using namespace vidmora;
namespace fs = std::filesystem;
using TBytes = std::vector<std::uint8_t>;

namespace {

const TRect Area{100, 100, 64, 32};
constexpr std::uint32_t MicBytesPerSecond = 16000;
constexpr int SamplesPerFrame = 160; // 8000 Hz, 20 ms a frame
constexpr double FrameSeconds = 0.02;

// Second C of the sound is the level 1000 × (C + 1); silence is -1.
int CounterOfLevel(std::int16_t level) {
    return static_cast<int>(std::lround(level / 1000.0)) - 1;
}
TBytes CountingSound(int seconds) {
    TBytes sound;
    for (int counter = 0; counter < seconds; ++counter)
        for (std::uint32_t i = 0; i < MicBytesPerSecond / 2; ++i) {
            const auto level = static_cast<std::uint16_t>(1000 * (counter + 1));
            sound.push_back(static_cast<std::uint8_t>(level));
            sound.push_back(static_cast<std::uint8_t>(level >> 8));
        }
    return sound;
}

// The counters a saved replay shows, frame by frame, and those its sound tells at each
// frame's middle (none past the sound's end).
struct TSavedCounters {
    std::vector<int> Picture;
    std::vector<int> Sound;
};

// "5 s of 3..7, sound 3..7": what a failure shows of a replay.
std::string Describe(const TSavedCounters& counters) {
    const auto span = [](const std::vector<int>& values) {
        return values.empty()
                   ? std::string("none")
                   : std::to_string(values.front()) + ".." + std::to_string(values.back());
    };
    return std::to_string(counters.Picture.size() * 0.02) + " s of " + span(counters.Picture) +
           ", sound " + span(counters.Sound);
}

TSavedCounters ReadCounters(const std::string& file) {
    TSavedCounters counters;
    counters.Picture = RecordedCounters(file, Area, 50);
    const std::string sound = Decode(file, "a", "-f s16le", TAllowedMessage::ChannelLayoutGuess);
    for (std::size_t frame = 0;; ++frame) {
        const std::size_t sample = frame * SamplesPerFrame + SamplesPerFrame / 2;
        if (2 * sample + 1 >= sound.size()) break;
        const auto level =
            static_cast<std::int16_t>(static_cast<std::uint8_t>(sound[2 * sample]) |
                                      static_cast<std::uint8_t>(sound[2 * sample + 1]) << 8);
        counters.Sound.push_back(CounterOfLevel(level));
    }
    return counters;
}

// Disk space the files of Folder take (holes left out).
std::int64_t AllocatedBytes(const std::string& file) {
    struct stat status {};
    return stat(file.c_str(), &status) == 0 ? static_cast<std::int64_t>(status.st_blocks) * 512 : 0;
}

class Replay : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_DISPLAY();
        REQUIRE_PULSE();
        RestoreServerState();
        log.Attach(recorder);
        PrepareRecorder(recorder, Area);
        UseCodec(recorder, "H264");
        recorder.SetKeyFramesEvery(100); // every 2 s: a piece of the ring each
        recorder.SetUseAudioRecord(true);
        recorder.SetAudioFormatIndex(Mono16bit8000Hz - 1);
        recorder.OnReplaySaved = [this](TOrvane*, const std::string& file) {
            std::lock_guard guard(savedLock);
            saved.push_back(file);
        };
    }
    void TearDown() override {
        if (recorder.ThreadRunning()) {
            recorder.StopRecording();
            WaitForRunEnd(recorder);
        }
    }

    // Starts the replay run and the counting sound together; the counter is 0 now.
    void Start(int replaySeconds, int seconds) {
        recorder.SetReplaySeconds(replaySeconds);
        ASSERT_TRUE(recorder.StartRecording(folder.filePath("Capture.avi").toStdString()));
        ASSERT_TRUE(WaitForRecordStreams(1));
        // The counter counts the picture's seconds, from its first frame on.
        for (int waited = 0; recorder.CapturedFrames() == 0 && waited < 10000; waited += 5)
            RunFor(5);
        mic.Feed(CountingSound(seconds));
        counter.Start();
    }
    void CountUntil(double seconds) { counter.CountUntil(seconds); }
    std::vector<std::string> WaitForSaved(std::size_t count) {
        for (int waited = 0; waited < 20000; waited += 20) {
            {
                std::lock_guard guard(savedLock);
                if (saved.size() >= count) return saved;
            }
            RunFor(20);
        }
        std::lock_guard guard(savedLock);
        return saved;
    }
    // The replay's picture and sound show the same counter, but for a few frames at each change.
    static void ExpectSoundInStep(const TSavedCounters& counters) {
        ASSERT_GE(counters.Sound.size() + 10, counters.Picture.size()) << "the sound ends early";
        int changes = 0, apart = 0;
        for (std::size_t frame = 0;
             frame < counters.Sound.size() && frame < counters.Picture.size(); ++frame) {
            if (frame > 0 && counters.Picture[frame] != counters.Picture[frame - 1]) ++changes;
            if (counters.Sound[frame] != counters.Picture[frame]) ++apart;
        }
        EXPECT_GE(changes, 1);
        EXPECT_LE(apart, 6 * (changes + 1))
            << "sound and picture apart in " << apart << " frames: " << Describe(counters);
    }

    QTemporaryDir folder;
    TOrvane recorder;
    TEventLog log;
    TPipeMicrophone mic{"VIDMORA_MIC_FIFO", MicBytesPerSecond};
    TCounterScreen counter{Area};
    std::mutex savedLock;
    std::vector<std::string> saved;
};

TEST_F(Replay, TwoSavesInARowHoldTheLastSecondsFromAKeyFrameWithTheirSound) {
    Start(3, 10);
    CountUntil(7.5);
    EXPECT_TRUE(recorder.SaveReplay());
    EXPECT_TRUE(recorder.SaveReplay()); // while the first saves: queued
    CountUntil(8.5);
    const std::vector<std::string> files = WaitForSaved(2);
    ASSERT_EQ(files.size(), 2u) << ::testing::PrintToString(log.Entries());
    EXPECT_NE(files[0], files[1]);
    EXPECT_TRUE(recorder.Recording()) << "saving does not stop the run";
    recorder.StopRecording();
    ASSERT_TRUE(WaitForRunEnd(recorder));
    EXPECT_TRUE(log.Only({"Error"}).empty()) << ::testing::PrintToString(log.Entries());
    EXPECT_FALSE(fs::exists(folder.filePath("Capture.avi").toStdString()))
        << "a replay run saves only replays";

    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        EXPECT_EQ(fs::path(file).parent_path(), fs::path(folder.path().toStdString()));
        EXPECT_EQ(fs::path(file).filename().string().rfind("Replay", 0), 0u);
        EXPECT_EQ(ProbePackets(file, "v").front().Key, true);
        const TSavedCounters counters = ReadCounters(file);
        ASSERT_FALSE(counters.Picture.empty());
        const double seconds = counters.Picture.size() * FrameSeconds;
        // The 3 s before the save, from the key frame at or before their start (one every 2 s).
        EXPECT_GE(seconds, 3.0 - 0.2) << Describe(counters);
        EXPECT_LE(seconds, 3.0 + 2.0 + 0.2) << Describe(counters);
        EXPECT_EQ(counters.Picture.back(), 7);
        EXPECT_NEAR(counters.Picture.front(), 7.5 - seconds, 1.0);
        ExpectSoundInStep(counters);
    }
}

TEST_F(Replay, ASaveAtTheStartHoldsWhatThereIsAndAPausedOneEndsAtThePause) {
    Start(10, 8);
    CountUntil(2.5);
    ASSERT_TRUE(recorder.SaveReplay());
    const std::vector<std::string> early = WaitForSaved(1);
    ASSERT_EQ(early.size(), 1u) << ::testing::PrintToString(log.Entries());
    const TSavedCounters start = ReadCounters(early[0]);
    EXPECT_EQ(start.Picture.front(), 0);
    EXPECT_EQ(start.Picture.back(), 2);
    // The run's first position came a little before the counter's start.
    EXPECT_GE(start.Picture.size() * FrameSeconds, 2.5 - 0.1) << Describe(start);
    EXPECT_LE(start.Picture.size() * FrameSeconds, 2.5 + 0.8);
    ExpectSoundInStep(start);

    CountUntil(4.5);
    recorder.PauseRecording();
    CountUntil(6.5); // counters 5 and 6 are not recorded
    ASSERT_TRUE(recorder.SaveReplay());
    const std::vector<std::string> paused = WaitForSaved(2);
    ASSERT_EQ(paused.size(), 2u) << ::testing::PrintToString(log.Entries());
    const TSavedCounters atPause = ReadCounters(paused[1]);
    EXPECT_EQ(atPause.Picture.front(), 0);
    EXPECT_EQ(atPause.Picture.back(), 4);
    EXPECT_GE(atPause.Picture.size() * FrameSeconds, 4.5 - 0.1) << Describe(atPause);
    EXPECT_LE(atPause.Picture.size() * FrameSeconds, 4.5 + 0.8);
}

TEST_F(Replay, TheDiskHoldsTheKeptSecondsAndAPieceHoweverLongItRuns) {
    Start(2, 14);
    std::int64_t mostSound = 0;
    std::size_t mostPieces = 0;
    for (double at = 1; at <= 13; at += 0.25) {
        CountUntil(at);
        mostPieces = std::max(mostPieces, FindReplayPieces(recorder.TempFolder()).size());
        if (at >= 6) mostSound = std::max(mostSound, AllocatedBytes(recorder.TempAudioFileName()));
    }
    const std::int64_t soundWritten =
        static_cast<std::int64_t>(fs::file_size(recorder.TempAudioFileName()));
    // Pieces of 2 s: the two that hold the last 2 s, and the one being started.
    EXPECT_LE(mostPieces, 3u);
    EXPECT_GE(soundWritten, 12 * MicBytesPerSecond);
    // The sound before the oldest piece is given back: 2 s kept, a piece, a second to spare, a
    // block of the file system.
    EXPECT_LE(mostSound, 6 * MicBytesPerSecond + 8192);
    ASSERT_TRUE(recorder.SaveReplay());
    const std::vector<std::string> files = WaitForSaved(1);
    ASSERT_EQ(files.size(), 1u) << ::testing::PrintToString(log.Entries());
    const TSavedCounters counters = ReadCounters(files[0]);
    EXPECT_EQ(counters.Picture.back(), 12);
    ExpectSoundInStep(counters);
}

} // namespace
