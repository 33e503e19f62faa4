// SPDX-License-Identifier: GPL-3.0-or-later
// Recordings of two sound sources at once, the pipe microphones "mic" and "mic2" of the private
// sound server (8000 Hz, mono, 16 bits), fed known samples, on the private display.
#include "audio/wave_format.h"
#include "engine/recording_folder.h"
#include "engine/recovery.h"
#include "media_tools.h"
#include "pipe_microphone.h"
#include "recorder_fixture.h"
#include "test_window.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>

using namespace vidmora;
using TBytes = std::vector<std::uint8_t>;
using TClock = std::chrono::steady_clock;

namespace {

const TRect Area{100, 100, 64, 32};
constexpr std::uint32_t MicBytesPerSecond = 16000;
constexpr double FrameSeconds = 0.02; // the recorder's 20 ms a frame
// Where samples land in the sound: the server hands them over in pieces of 20 ms, and the
// feeding threads start a little apart.
constexpr double PlaceTolerance = 0.06;
// The second source starts this much after the first, and ends as much after it: each is
// quiet long enough (more than a second) to be told once.
constexpr int SecondLaterMs = 1500;
const std::vector<std::string> QuietAtStartAndEnd{
    "Error: The sound source \"mic2\" stopped at 0:00; the recording goes on without it.",
    "Error: The sound source stopped at 0:03; the recording goes on with the sound of \"mic2\"."};

double Seconds(std::size_t bytes) {
    return static_cast<double>(bytes) / MicBytesPerSecond;
}

// Seconds of one 16-bit sample value.
TBytes Constant(std::int16_t value, double seconds) {
    TBytes bytes(static_cast<std::size_t>(seconds * MicBytesPerSecond) & ~std::size_t{1});
    for (std::size_t i = 0; i < bytes.size(); i += 2)
        std::memcpy(&bytes[i], &value, 2);
    return bytes;
}

// A sound as runs of one sample value: the value and its length in seconds.
struct TRun {
    int Value;
    double Length;
};
std::vector<TRun> Runs(const TBytes& sound) {
    std::vector<TRun> runs;
    for (std::size_t i = 0; i + 1 < sound.size(); i += 2) {
        std::int16_t value;
        std::memcpy(&value, &sound[i], 2);
        if (runs.empty() || runs.back().Value != value) runs.push_back({value, 0});
        runs.back().Length += 2.0 / MicBytesPerSecond;
    }
    return runs;
}

class TwoSources : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_DISPLAY();
        REQUIRE_PULSE();
        RestoreServerState();
        ASSERT_TRUE(source.Loaded());
        mic2.emplace(TSecondPipeSource::FifoVariable, MicBytesPerSecond);
        ASSERT_TRUE(mic2->Available());
        log.Attach(recorder);
        PrepareRecorder(recorder, Area);
        recorder.SetUseAudioRecord(true);
        recorder.SetAudioFormatIndex(Mono16bit8000Hz - 1);
        recorder.SetSecondAudioInput(TSecondPipeSource::Name);
    }
    // Starts a recording of both and feeds First into the microphone a moment later, and Second
    // into the second source SecondLaterMs after it; returns how much later Second was fed.
    // The moment is longer than the devices take samples to be held up on their way, so that
    // the first samples of each lie at the time they came. ThenSilence: both go on giving
    // silence after their samples, so that neither is quiet when the recording stops.
    double RecordFeeding(const TBytes& first, const TBytes& second, int secondLaterMs,
                         bool thenSilence = false) {
        EXPECT_TRUE(recorder.StartRecording(target));
        EXPECT_TRUE(WaitForRecordStreams(2));
        RunFor(300);
        const TClock::time_point firstFed = TClock::now();
        mic.Feed(first, thenSilence);
        RunFor(secondLaterMs);
        const TClock::time_point secondFed = TClock::now();
        mic2->Feed(second, thenSilence);
        return std::chrono::duration<double>(secondFed - firstFed).count();
    }
    void FinishFeeding(std::size_t first, std::size_t second) {
        while (mic.Fed() < first || mic2->Fed() < second)
            RunFor(20);
        mic.WaitUntilTaken(first);
        mic2->WaitUntilTaken(second);
    }
    // Told: the notices the run gave.
    void StopAndSave(const std::vector<std::string>& told = {}) {
        recorder.StopRecording();
        ASSERT_TRUE(WaitForRunEnd(recorder));
        ASSERT_TRUE(recorder.SaveSucceeded()) << ::testing::PrintToString(log.Entries());
        EXPECT_EQ(log.Only({"Error"}), told);
    }
    static TBytes Sound(const std::string& file, int index) {
        const std::string decoded =
            Decode(file, "a", "-f s16le", TAllowedMessage::ChannelLayoutGuess, index);
        return TBytes(decoded.begin(), decoded.end());
    }
    static double Duration(const std::string& file, const std::string& kind, int index = 0) {
        auto fields = ProbeStream(file, kind, TAllowedMessage::ChannelLayoutGuess, index);
        const double frames = std::stod(fields["nb_frames"]);
        if (kind == "a") return frames / std::stod(fields["sample_rate"]);
        return frames * FrameSeconds;
    }
    // Where Piece (samples that never repeat) starts in Sound; npos when it is not there.
    static std::size_t OffsetOf(const TBytes& sound, const TBytes& piece) {
        const auto at = std::search(sound.begin(), sound.end(), piece.begin(), piece.begin() + 64);
        return at == sound.end() ? std::string::npos : static_cast<std::size_t>(at - sound.begin());
    }

    QTemporaryDir folder;
    const std::string target = folder.filePath("two.avi").toStdString();
    TSecondPipeSource source;
    TPipeMicrophone mic{"VIDMORA_MIC_FIFO", MicBytesPerSecond};
    std::optional<TPipeMicrophone> mic2;
    TOrvane recorder;
    TEventLog log;
};

// Loud sources: the microphone at 20000 for 3 seconds, the second at 15000 for 3 seconds from
// 1.5 seconds later. The mix holds the first alone, then both held at the top of the range (not
// wrapped round into the negative), then the second alone, each at its own level.
TEST_F(TwoSources, TheMixHoldsBothAtTheirTimesAndLevelsWithoutWrapping) {
    const TTestWindow window(Area, {0x336699});
    const TBytes first = Constant(20000, 3.0), second = Constant(15000, 3.0);
    const double secondLater = RecordFeeding(first, second, SecondLaterMs);
    FinishFeeding(first.size(), second.size());
    StopAndSave(QuietAtStartAndEnd);

    EXPECT_EQ(ProbeStream(target, "a", TAllowedMessage::ChannelLayoutGuess)["nb_streams"], "2");
    EXPECT_NEAR(Duration(target, "v"), Duration(target, "a"), FrameSeconds);
    const std::vector<TRun> runs = Runs(Sound(target, 0));
    std::string seen;
    for (const TRun& run : runs)
        seen += std::to_string(run.Value) + " for " + std::to_string(run.Length) + " s; ";
    ASSERT_EQ(runs.size(), 5u) << "silence, first, both, second, silence: " << seen;
    const int values[] = {0, 20000, 32767, 15000, 0};
    for (std::size_t i = 0; i < runs.size(); ++i)
        EXPECT_EQ(runs[i].Value, values[i]) << "run " << i;
    EXPECT_NEAR(runs[1].Length, secondLater, PlaceTolerance);
    EXPECT_NEAR(runs[2].Length, 3.0 - secondLater, PlaceTolerance);
    EXPECT_NEAR(runs[3].Length, secondLater, PlaceTolerance);
}

// Separate tracks: each stream holds exactly the samples of its own source, 1.5 seconds apart,
// and both last as long as the picture.
TEST_F(TwoSources, SeparateTracksHoldEachSourceExactlyAtItsTime) {
    const TTestWindow window(Area, {0x336699});
    recorder.SetAudioTracksSeparate(true);
    const TBytes first = KnownSamples(MicBytesPerSecond, 3.0, 1);
    const TBytes second = KnownSamples(MicBytesPerSecond, 3.0, 2);
    const double secondLater = RecordFeeding(first, second, SecondLaterMs);
    FinishFeeding(first.size(), second.size());
    StopAndSave(QuietAtStartAndEnd);

    EXPECT_EQ(ProbeStream(target, "v")["nb_streams"], "3");
    const TBytes firstTrack = Sound(target, 0), secondTrack = Sound(target, 1);
    EXPECT_TRUE(HoldsAmidSilence(firstTrack, first));
    EXPECT_TRUE(HoldsAmidSilence(secondTrack, second));
    const std::optional<TFedStretch> firstAt = FedStretch(firstTrack, first),
                                     secondAt = FedStretch(secondTrack, second);
    ASSERT_TRUE(firstAt && secondAt);
    EXPECT_NEAR(Seconds(secondAt->RecordedAt) - Seconds(firstAt->RecordedAt), secondLater,
                PlaceTolerance);
    for (int track : {0, 1})
        EXPECT_NEAR(Duration(target, "a", track), Duration(target, "v"), FrameSeconds)
            << "track " << track;
}

// A pause of two seconds in the middle takes the same span out of both tracks.
TEST_F(TwoSources, APauseTakesTheSameSpanOutOfBothTracks) {
    const TTestWindow window(Area, {0x336699});
    recorder.SetAudioTracksSeparate(true);
    const TBytes first = KnownSamples(MicBytesPerSecond, 6.0, 3);
    const TBytes second = KnownSamples(MicBytesPerSecond, 6.0, 4);
    RecordFeeding(first, second, 0, true);
    RunFor(2000);
    recorder.PauseRecording();
    const TClock::time_point pausedAt = TClock::now();
    RunFor(2000);
    recorder.ResumeRecording();
    // On a busy machine the pause lasts longer than asked.
    const double paused = std::chrono::duration<double>(TClock::now() - pausedAt).count();
    FinishFeeding(first.size(), second.size());
    StopAndSave();

    std::vector<double> spans;
    for (const auto& [track, fed] : {std::pair{0, first}, std::pair{1, second}}) {
        SCOPED_TRACE(track);
        const TBytes sound = Sound(target, track);
        const TBytes start(fed.begin(), fed.begin() + MicBytesPerSecond);
        const TBytes end(fed.end() - MicBytesPerSecond, fed.end());
        const std::size_t startAt = OffsetOf(sound, start), endAt = OffsetOf(sound, end);
        ASSERT_NE(startAt, std::string::npos);
        ASSERT_NE(endAt, std::string::npos);
        spans.push_back(Seconds(endAt + end.size() - startAt));
        EXPECT_NEAR(spans.back(), 6.0 - paused, 0.3);
        EXPECT_NEAR(Duration(target, "a", track), Duration(target, "v"), FrameSeconds);
    }
    EXPECT_NEAR(spans[0], spans[1], PlaceTolerance);
}

// A second source that is not there at the start, or goes while recording, leaves the
// microphone and the picture going; the recording says so once. The mix then holds the
// microphone's samples unchanged (the second source gave silence only).
TEST_F(TwoSources, OneSourceGoneLeavesTheOtherAndIsToldOnce) {
    const TTestWindow window(Area, {0x336699});
    struct TCase {
        const char* What;
        std::string Source;
        int GoesAfterMs; // -1: it stays
        std::string Told;
    };
    for (const TCase& c :
         {TCase{"a name the server does not have", "nowhere", -1,
                "Error: The sound source \"nowhere\" cannot be recorded: The audio device does not "
                "exist. The recording goes on without it."},
          TCase{"unplugged while recording", TSecondPipeSource::Name, 1500,
                "Error: The sound source \"mic2\" stopped at 0:01; the recording goes on without "
                "it."}}) {
        SCOPED_TRACE(c.What);
        TEventLog events;
        TOrvane run;
        events.Attach(run);
        PrepareRecorder(run, Area);
        run.SetUseAudioRecord(true);
        run.SetAudioFormatIndex(Mono16bit8000Hz - 1);
        run.SetSecondAudioInput(c.Source);
        const TBytes fed = KnownSamples(MicBytesPerSecond, 4.0, 5);
        const std::string file = folder.filePath(QString::fromUtf8(c.What) + ".avi").toStdString();
        ASSERT_TRUE(run.StartRecording(file));
        ASSERT_TRUE(WaitForRecordStreams(c.GoesAfterMs < 0 ? 1 : 2));
        mic.Feed(fed);
        if (c.GoesAfterMs >= 0) {
            mic2->Feed(Constant(0, 4.0)); // samples of silence: the source gives sound
            RunFor(c.GoesAfterMs);
            mic2->Stop();
            source.Unload();
        }
        while (mic.Fed() < fed.size())
            RunFor(20);
        mic.Drain();
        run.StopRecording();
        ASSERT_TRUE(WaitForRunEnd(run));
        ASSERT_TRUE(run.SaveSucceeded()) << ::testing::PrintToString(events.Entries());

        EXPECT_EQ(events.Only({"Error"}), std::vector<std::string>{c.Told});
        EXPECT_EQ(ProbeStream(file, "v")["nb_streams"], "2");
        EXPECT_TRUE(HoldsAmidSilence(Sound(file, 0), fed));
        EXPECT_NEAR(Duration(file, "a"), Duration(file, "v"), FrameSeconds);
    }
}

// A recorder killed during a run of two sources leaves both sounds; the recovery saves them as
// the run's end would have: here as two tracks, each holding its source's samples.
TEST_F(TwoSources, ARecoverySavesBothSources) {
    const TTestWindow window(Area, {0x336699});
    recorder.SetAudioTracksSeparate(true);
    const TBytes first = KnownSamples(MicBytesPerSecond, 3.5, 6);
    const TBytes second = KnownSamples(MicBytesPerSecond, 3.5, 7);
    RecordFeeding(first, second, 0);
    RunFor(3000);
    QTemporaryDir root;
    const std::string left = root.filePath("Marrowby_left").toStdString();
    std::filesystem::copy(recorder.TempFolder(), left);
    recorder.CancelCapture();
    ASSERT_TRUE(WaitForRunEnd(recorder));

    const std::vector<TRecoveryReport> reports =
        RecoverRecordings(nullptr, root.path().toStdString());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].Problem, "");
    ASSERT_EQ(reports[0].SavedFile, target);
    EXPECT_EQ(ProbeStream(target, "v")["nb_streams"], "3");
    for (const auto& [track, fed] : {std::pair{0, first}, std::pair{1, second}}) {
        SCOPED_TRACE(track);
        const std::optional<TFedStretch> stretch = FedStretch(Sound(target, track), fed);
        ASSERT_TRUE(stretch);
        EXPECT_EQ(stretch->FedFrom, 0u);
        // A kill loses at most the last two seconds.
        EXPECT_GE(Seconds(stretch->Length), 1.0);
        EXPECT_NEAR(Duration(target, "a", track), Duration(target, "v"), FrameSeconds);
    }
}

} // namespace
