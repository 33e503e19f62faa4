// SPDX-License-Identifier: GPL-3.0-or-later
// Recordings with sound from the microphone of the private sound server, a pipe fed with known
// samples (8000 Hz, mono, 16 bits), on the private display.
#include "audio/wave_format.h"
#include "media_tools.h"
#include "pipe_microphone.h"
#include "recorder_fixture.h"
#include "test_window.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

using namespace vidmora;
using TBytes = std::vector<std::uint8_t>;

namespace {

const TRect Area{100, 100, 64, 32};
// 8000 samples a second * 2 bytes * 1 channel.
constexpr std::uint32_t MicBytesPerSecond = 16000;
// The recorder's index is one less than the format's enumerator, which is why nonePCM is -1
// further down.
constexpr int Mono16bit8000HzIndex = Mono16bit8000Hz - 1;
constexpr double FrameSeconds = 0.02; // the recorder's 20 ms a frame

class AudioRecording : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_DISPLAY();
        if (PulseServerAvailable()) RestoreServerState();
        log.Attach(recorder);
        PrepareRecorder(recorder, Area);
        recorder.SetUseAudioRecord(true);
        recorder.SetAudioFormatIndex(Mono16bit8000HzIndex);
    }
    // Starts a recording and, once its record stream is on the server, feeds Samples, then
    // silence: the microphone still gives sound when the recording stops.
    void StartFeeding(const TBytes& samples) {
        ASSERT_TRUE(recorder.StartRecording(target));
        ASSERT_TRUE(WaitForRecordStreams(1));
        mic.Feed(samples, true);
    }
    void FinishFeeding(std::size_t size) {
        while (mic.Fed() < size)
            RunFor(20);
        mic.WaitUntilTaken(size);
    }
    void StopAndSave() {
        recorder.StopRecording();
        ASSERT_TRUE(WaitForRunEnd(recorder));
        ASSERT_TRUE(recorder.SaveSucceeded()) << ::testing::PrintToString(log.Entries());
        EXPECT_TRUE(log.Only({"Error"}).empty()) << ::testing::PrintToString(log.Entries());
    }
    // Seconds of the stream of the kind: its frames (samples for the sound) at its rate.
    double Duration(const std::string& kind) { return Duration(target, kind); }
    static double Duration(const std::string& file, const std::string& kind) {
        auto fields = ProbeStream(file, kind);
        const double frames = std::stod(fields["nb_frames"]);
        if (kind == "a") return frames / std::stod(fields["sample_rate"]);
        const std::string rate = fields["r_frame_rate"];
        return frames * std::stod(rate.substr(rate.find('/') + 1)) / std::stod(rate);
    }
    TBytes DecodedSound() { return DecodedSound(target); }
    static TBytes DecodedSound(const std::string& file) {
        const std::string decoded =
            Decode(file, "a", "-f s16le", TAllowedMessage::ChannelLayoutGuess);
        return TBytes(decoded.begin(), decoded.end());
    }
    // Where Piece (samples that never repeat) starts in Sound; npos when it is not there.
    static std::size_t OffsetOf(const TBytes& sound, const TBytes& piece) {
        const auto at = std::search(sound.begin(), sound.end(), piece.begin(),
                                    piece.begin() + std::min<std::size_t>(piece.size(), 64));
        return at == sound.end() ? std::string::npos : static_cast<std::size_t>(at - sound.begin());
    }
    // Whether Piece lies whole in Sound at Offset.
    static bool HoldsAt(const TBytes& sound, std::size_t offset, const TBytes& piece) {
        return offset != std::string::npos && offset + piece.size() <= sound.size() &&
               std::equal(piece.begin(), piece.end(), sound.begin() + offset);
    }
    static bool Silent(const TBytes& sound, std::size_t from, std::size_t to) {
        return std::all_of(sound.begin() + from, sound.begin() + to,
                           [](std::uint8_t byte) { return byte == 0; });
    }

    // Must stay ahead of target, whose initialiser reads it. It is also destroyed after the
    // recorder, which writes into it.
    QTemporaryDir folder;
    const std::string target = folder.filePath("sound.avi").toStdString();
    TOrvane recorder;
    TEventLog log;
    TPipeMicrophone mic{"VIDMORA_MIC_FIFO", MicBytesPerSecond};
};

TEST_F(AudioRecording, FiveSecondsKeepEveryFedSampleBesideTheVideo) {
    REQUIRE_PULSE();
    const TTestWindow window(Area, {0x336699});
    // 5 * 16000 = 80000 bytes.
    const TBytes fed = KnownSamples(MicBytesPerSecond, 5.0);
    StartFeeding(fed);
    FinishFeeding(fed.size());
    StopAndSave();

    auto audio = ProbeStream(target, "a");
    EXPECT_EQ(audio["nb_streams"], "2");
    EXPECT_EQ(audio["codec_name"], "pcm_s16le");
    EXPECT_EQ(audio["sample_rate"], "8000");
    EXPECT_EQ(audio["channels"], "1");
    // Silence at both ends is expected, because the recording starts before the feeding and stops
    // after it.
    EXPECT_TRUE(HoldsAmidSilence(DecodedSound(), fed)) << "not silence, every sample fed, silence";
    EXPECT_NEAR(Duration("v"), Duration("a"), FrameSeconds);
}

TEST_F(AudioRecording, APauseStopsSoundAndPictureTogether) {
    REQUIRE_PULSE();
    const TTestWindow window(Area, {0x336699});
    const TBytes fed = KnownSamples(MicBytesPerSecond, 6.0);
    StartFeeding(fed);
    RunFor(2000);
    recorder.PauseRecording();
    const auto pausedAt = std::chrono::steady_clock::now();
    RunFor(2000);
    recorder.ResumeRecording();
    // On a busy machine the pause lasts longer than asked.
    const double paused =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - pausedAt).count();
    FinishFeeding(fed.size());
    StopAndSave();
    EXPECT_EQ(log.Only({"Pause", "Resume"}), (std::vector<std::string>{"Pause", "Resume"}));

    EXPECT_NEAR(Duration("v"), Duration("a"), FrameSeconds);
    // The sound holds the start of what was fed, then its end; what was fed during the
    // pause is not in the recording: the 6 seconds less the pause are.
    const TBytes sound = DecodedSound();
    const TBytes first(fed.begin(), fed.begin() + MicBytesPerSecond);
    const TBytes last(fed.end() - MicBytesPerSecond, fed.end());
    const std::size_t firstAt = OffsetOf(sound, first), lastAt = OffsetOf(sound, last);
    ASSERT_TRUE(HoldsAt(sound, firstAt, first));
    ASSERT_TRUE(HoldsAt(sound, lastAt, last));
    EXPECT_NEAR(static_cast<double>(lastAt + last.size() - firstAt) / MicBytesPerSecond,
                6.0 - paused, 0.3);
}

// The sound follows the recording's clock, whatever the microphone does. Each piece of samples
// starts as a new colour shows in the recorded area, and the last one ends as one more shows:
// the frame where a colour first shows is the time its piece must play at.
struct TSoundPiece {
    // Counted from the end of the piece before or, for the first one, from the moment the stream
    // is on the server.
    int quietBeforeMs;
    double seconds;
};
// One behaviour of the sound source: its pieces in playing order, then a quiet time that still
// belongs to the recording.
struct TMicrophoneCase {
    const char* what;
    std::vector<TSoundPiece> pieces;
    int quietAfterMs;
    bool serverDiesAfterLastPiece;
};

TEST_F(AudioRecording, SoundPlaysAtTheTimeItWasRecordedWhateverTheSourceDoes) {
    REQUIRE_PULSE();
    const std::vector<std::uint32_t> colours{0x202020, 0x2080C0, 0xC08020, 0x40C040};
    // Frame times are known to a frame; the microphone's samples take up to a piece of the
    // server (20 ms) to come.
    constexpr double Tolerance = 0.05 + FrameSeconds;
    // A piece after a quiet spell shorter than the device lets samples be held up on their way
    // lies right after the samples before it, not at its time: each piece here follows a
    // longer one.
    for (const TMicrophoneCase& c :
         std::vector<TMicrophoneCase>{{"starts late and stops early", {{1500, 3.0}}, 1500, false},
                                      {"stops for a while", {{400, 1.5}, {1500, 1.5}}, 300, false},
                                      {"server dies", {{400, 2.0}}, 2000, true}}) {
        SCOPED_TRACE(c.what);
        std::optional<TOwnSoundServer> ownServer;
        if (c.serverDiesAfterLastPiece) {
            ownServer.emplace();
            ASSERT_TRUE(ownServer->Answers());
        }
        std::optional<TPipeMicrophone> ownMic;
        if (ownServer) ownMic.emplace(TOwnSoundServer::MicFifoVariable, MicBytesPerSecond);
        TPipeMicrophone& pipe = ownMic ? *ownMic : mic;
        ASSERT_TRUE(pipe.Available());
        TEventLog events;
        TOrvane recorder;
        events.Attach(recorder);
        PrepareRecorder(recorder, Area);
        recorder.SetUseAudioRecord(true);
        recorder.SetAudioFormatIndex(Mono16bit8000HzIndex);
        QTemporaryDir folder;
        const std::string file = folder.filePath("timed.avi").toStdString();

        // Each colour goes over the one before, so that the area never shows what is behind.
        std::vector<std::unique_ptr<TTestWindow>> shown;
        shown.push_back(std::make_unique<TTestWindow>(Area, std::vector{colours[0]}));
        ASSERT_TRUE(recorder.StartRecording(file));
        ASSERT_TRUE(WaitForRecordStreams(1));
        std::vector<TBytes> fed;
        std::size_t fedBytes = pipe.Fed();
        std::chrono::steady_clock::time_point lastFedUntil; // when the last piece is due in
        for (const TSoundPiece& piece : c.pieces) {
            RunFor(piece.quietBeforeMs);
            fed.push_back(KnownSamples(MicBytesPerSecond, piece.seconds,
                                       static_cast<std::uint32_t>(fed.size() + 1)));
            shown.push_back(std::make_unique<TTestWindow>(Area, std::vector{colours[fed.size()]}));
            lastFedUntil = std::chrono::steady_clock::now() +
                           std::chrono::microseconds(std::lround(piece.seconds * 1e6));
            pipe.Feed(fed.back());
            fedBytes += fed.back().size();
            while (pipe.Fed() < fedBytes)
                RunFor(1);
        }
        shown.push_back(std::make_unique<TTestWindow>(Area, std::vector{colours[fed.size() + 1]}));
        // The last colour shows as late as the test came to it after the samples were due in
        // (on a busy machine, later than a frame).
        const double endShownLate = std::max(
            0.0,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - lastFedUntil).count());
        if (ownServer) ownServer->Kill();
        RunFor(c.quietAfterMs);
        recorder.StopRecording();
        ASSERT_TRUE(WaitForRunEnd(recorder));
        ASSERT_TRUE(recorder.SaveSucceeded()) << ::testing::PrintToString(events.Entries());

        // The time of the frame where each colour first shows.
        const std::string frames = Decode(file, "v", "-vf fps=50 -f rawvideo -pix_fmt rgb24",
                                          TAllowedMessage::ChannelLayoutGuess);
        const std::size_t frameSize = 3 * Area.Width * Area.Height;
        std::vector<double> colourShows(colours.size(), -1);
        for (std::size_t index = 0; index * frameSize < frames.size(); ++index) {
            const auto* pixel =
                reinterpret_cast<const std::uint8_t*>(frames.data() + index * frameSize);
            const std::uint32_t colour = pixel[0] << 16 | pixel[1] << 8 | pixel[2];
            for (std::size_t k = 0; k < colours.size(); ++k)
                if (colour == colours[k] && colourShows[k] < 0)
                    colourShows[k] = index * FrameSeconds;
        }
        const TBytes sound = DecodedSound(file);
        const auto seconds = [](std::size_t bytes) {
            return static_cast<double>(bytes) / MicBytesPerSecond;
        };
        std::size_t silentFrom = 0;
        for (std::size_t k = 0; k < fed.size(); ++k) {
            const std::size_t offset = OffsetOf(sound, fed[k]);
            ASSERT_TRUE(HoldsAt(sound, offset, fed[k])) << "piece " << k;
            EXPECT_TRUE(Silent(sound, silentFrom, offset)) << "before piece " << k;
            EXPECT_NEAR(seconds(offset), colourShows[k + 1], Tolerance) << "piece " << k;
            silentFrom = offset + fed[k].size();
        }
        EXPECT_NEAR(seconds(silentFrom), colourShows[fed.size() + 1], Tolerance + endShownLate)
            << "the end";
        EXPECT_TRUE(Silent(sound, silentFrom, sound.size())) << "after the last piece";
        EXPECT_NEAR(seconds(sound.size()), Duration(file, "v"), FrameSeconds);

        // Told once, with the time the source went quiet first.
        const std::size_t firstQuiet =
            c.pieces[0].quietBeforeMs >= 1000 ? 0 : OffsetOf(sound, fed[0]) + fed[0].size();
        char told[128];
        std::snprintf(told, sizeof told,
                      "Error: The sound source stopped at 0:%02d; the recording goes on "
                      "without sound.",
                      static_cast<int>(seconds(firstQuiet)));
        EXPECT_EQ(events.Only({"Error"}), std::vector<std::string>{told});
    }
}

// At 30 and 24 frames a second a frame lasts no whole number of milliseconds; a real-time run
// places its frames at the exact rate, so its picture lasts as long as its sound.
// Rates whose frame period is no whole number of milliseconds: placed a millisecond apart,
// the picture would fall behind the sound by 1 % at 30 fps and 1.6 % at 24, three and four
// frames in the ten seconds fed.
class RealTimeRates : public AudioRecording, public ::testing::WithParamInterface<int> {};

TEST_P(RealTimeRates, KeepPictureAndSoundOneLength) {
    REQUIRE_PULSE();
    const int fps = GetParam();
    const TTestWindow window(Area, {0x336699});
    recorder.SetPlayBack_FPS(fps);
    recorder.SetRecord_MSPF(1000 / fps);
    QTemporaryDir runFolder;
    const std::string file = runFolder.filePath("rate.avi").toStdString();
    const TBytes fed = KnownSamples(MicBytesPerSecond, 10.0, static_cast<std::uint32_t>(fps));
    ASSERT_TRUE(recorder.StartRecording(file));
    ASSERT_TRUE(WaitForRecordStreams(1));
    const std::size_t before = mic.Fed();
    mic.Feed(fed);
    while (mic.Fed() < before + fed.size())
        RunFor(20);
    recorder.StopRecording();
    ASSERT_TRUE(WaitForRunEnd(recorder));
    ASSERT_TRUE(recorder.SaveSucceeded());
    EXPECT_NEAR(Duration(file, "v"), Duration(file, "a"), 1.0 / fps);
}

INSTANTIATE_TEST_SUITE_P(AudioRecording, RealTimeRates, ::testing::Values(30, 24),
                         [](const ::testing::TestParamInfo<int>& rate) {
                             return std::to_string(rate.param) + "fps";
                         });

TEST_F(AudioRecording, WithoutAnAudioFormatTheRecordingGoesOnSilentAndSaysSoOnce) {
    const TTestWindow window(Area, {0x336699});
    recorder.SetAudioFormatIndex(-1); // nonePCM
    ASSERT_TRUE(recorder.StartRecording(target));
    RunFor(1000);
    recorder.StopRecording();
    ASSERT_TRUE(WaitForRunEnd(recorder));
    ASSERT_TRUE(recorder.SaveSucceeded());
    EXPECT_EQ(
        log.Only({"Error"}),
        std::vector<std::string>{"Error: An invalid parameter was given to the audio device."});
    // The only stream is the picture; no empty sound stream is left in the file.
    EXPECT_EQ(ProbeStream(target, "v")["nb_streams"], "1");
}

} // namespace

namespace {

// The recorder's view of the mixer: the pipe sources "mic" and "mic48" and the monitor of the
// null sink "speaker", at volumes each test sets.
class AudioInputs : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_DISPLAY();
        REQUIRE_PULSE();
        SetKnownMixerState();
    }
    // This runs even when SetUp gave up early, so the server may be absent here.
    void TearDown() override {
        if (PulseServerAvailable()) RestoreServerState();
    }
};

TEST_F(AudioInputs, ListTheSourcesWithTheirVolumesAndTheSelectedOne) {
    TOrvane recorder;
    const std::vector<std::string> names = {"speaker.monitor", "mic", "mic48", "Recording Control"};
    EXPECT_EQ(recorder.GetAudioInputs(), names);
    EXPECT_EQ(recorder.AudioInputList(), names);
    ASSERT_EQ(recorder.AudioInputInfo().size(), 4u);
    // The last entry is no source but still takes a place in the list: its volume is -1 and
    // HasVolume is false.
    const int volumes[] = {100, 75, 40, -1};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(recorder.AudioInputInfo()[i].Name, names[i]);
        EXPECT_EQ(recorder.AudioInputInfo()[i].Volume, volumes[i]) << names[i];
        EXPECT_EQ(recorder.AudioInputInfo()[i].HasVolume, i < 3) << names[i];
    }
    EXPECT_EQ(recorder.AudioInputIndex(), 1);
}

TEST_F(AudioInputs, ASelectedSourceIsWhatTheNextRecordingHears) {
    const TTestWindow window(Area, {0x336699});
    QTemporaryDir folder;
    const std::string target = folder.filePath("mic48.avi").toStdString();
    TOrvane recorder;
    TEventLog log;
    log.Attach(recorder);
    PrepareRecorder(recorder, Area);
    recorder.SetAudioInput("mic48");
    EXPECT_EQ(recorder.AudioInputIndex(), 2);
    // Selecting an input changes the server's own default source, not just a setting of the
    // recorder.
    EXPECT_EQ(Pactl("get-default-source"), "mic48\n");

    recorder.SetUseAudioRecord(true);
    // The microphone, the format and the samples must agree: 48000 samples * 2 channels * 2 bytes
    // = 192000 bytes a second.
    recorder.SetAudioFormatIndex(Stereo16bit48000Hz - 1);
    Pactl("set-source-volume mic48 100%"); // the samples pass unchanged
    TPipeMicrophone mic48("VIDMORA_MIC48_FIFO", 48000 * 4);
    ASSERT_TRUE(recorder.StartRecording(target));
    ASSERT_TRUE(WaitForRecordStreams(1));
    const TBytes fed = KnownSamples(48000 * 4, 1.5);
    mic48.Feed(fed);
    while (mic48.Fed() < fed.size())
        RunFor(20);
    mic48.Drain();
    recorder.StopRecording();
    ASSERT_TRUE(WaitForRunEnd(recorder));
    ASSERT_TRUE(recorder.SaveSucceeded()) << ::testing::PrintToString(log.Entries());
    const std::string sound = Decode(target, "a", "-f s16le", TAllowedMessage::ChannelLayoutGuess);
    EXPECT_TRUE(HoldsAmidSilence(TBytes(sound.begin(), sound.end()), fed))
        << "the sound is not what mic48 was fed";
}

TEST_F(AudioInputs, VolumesAreSetInPercentAndStoredAsGiven) {
    TOrvane recorder;
    recorder.SetAudioInputVolume("mic", 50);
    EXPECT_EQ(recorder.AudioInputInfo()[1].Volume, 50);
    // The mixer counts 65536 as 100 percent, so 50 percent is 32768.
    EXPECT_EQ(SourceVolume("mic"), 32768u);
    // Listing the inputs again must bring back the same percentage.
    recorder.GetAudioInputs();
    EXPECT_EQ(recorder.AudioInputInfo()[1].Volume, 50);

    recorder.SetAudioInputVolume("mic48", 150);
    // The recorder keeps the 150 it was given, although the mixer gets a limited value: 150
    // percent would be 98304.
    EXPECT_EQ(recorder.AudioInputInfo()[2].Volume, 150);
    EXPECT_EQ(SourceVolume("mic48"), 65535u); // the mixer's maximum
    // A name that no source has changes nothing.
    recorder.SetAudioInputVolume("MIC", 10);
    // Names are compared with their case, so "MIC" does not reach "mic".
    EXPECT_EQ(SourceVolume("mic"), 32768u);
}

} // namespace

TEST(AudioFormats, TwentyFormatsAndTheDefaultIndexOnlyOnce) {
    REQUIRE_DISPLAY();
    TOrvane recorder;
    // The constructor has asked once already.
    EXPECT_EQ(recorder.AudioFormatIndex(), Mono16bit8000Hz - 1);
    // Any index other than the default will do: it would be lost if asking for the formats set the
    // default again.
    recorder.SetAudioFormatIndex(7);
    const std::vector<std::string> formats = recorder.GetAudioFormats();
    ASSERT_EQ(formats.size(), 20u);
    EXPECT_EQ(recorder.GetAudioFormats().size(), 20u);
    EXPECT_EQ(recorder.AudioFormatIndex(), 7);
    EXPECT_EQ(formats.front(), "PCM: 8.000 kHz, 8 Bit, Mono");
    EXPECT_EQ(formats[2], "PCM: 8.000 kHz, 16 Bit, Mono");
    EXPECT_EQ(formats.back(), "PCM: 48.000 kHz, 16 Bit, Stereo");
}

TEST(AudioInputsWithoutServer, OneEmptyEntry) {
    REQUIRE_DISPLAY();
    std::string saved;
    // Copied, because the text getenv points to may not survive the setenv below.
    if (const char* server = std::getenv("PULSE_SERVER")) saved = server;
    setenv("PULSE_SERVER", "unix:/nonexistent/vidmora-no-server", 1);
    // The inputs are listed during construction, so the variable needs to be wrong only for this
    // line. It is put back before the first check, which could otherwise end the test with the
    // wrong server still set.
    TOrvane recorder;
    if (saved.empty())
        unsetenv("PULSE_SERVER");
    else
        setenv("PULSE_SERVER", saved.c_str(), 1);
    ASSERT_EQ(recorder.AudioInputInfo().size(), 1u);
    EXPECT_EQ(recorder.AudioInputInfo()[0].Name, "");
    EXPECT_EQ(recorder.AudioInputInfo()[0].Volume, -1);
    EXPECT_FALSE(recorder.AudioInputInfo()[0].HasVolume);
    EXPECT_EQ(recorder.AudioInputList(), std::vector<std::string>{""});
    // The index stays valid: it points at the one empty entry.
    EXPECT_EQ(recorder.AudioInputIndex(), 0);
}

// A machine without a microphone: the server's only source is the monitor of its output,
// which gives nothing while the output is idle. It is recorded, as silence, and not told as a
// source that stopped.
TEST_F(AudioRecording, AServerWithOnlyAnOutputsMonitorRecordsItsSilence) {
    REQUIRE_PULSE();
    Pactl("unload-module module-pipe-source");
    struct TSourcesBack {
        ~TSourcesBack() {
            Pactl(std::string("load-module module-pipe-source source_name=mic file=") +
                  std::getenv("VIDMORA_MIC_FIFO") + " format=s16le rate=8000 channels=1");
            Pactl(std::string("load-module module-pipe-source source_name=mic48 file=") +
                  std::getenv("VIDMORA_MIC48_FIFO") + " format=s16le rate=48000 channels=2");
            RestoreServerState();
        }
    } sourcesBack;
    Pactl("set-default-source speaker.monitor");
    ASSERT_TRUE(recorder.StartRecording(target));
    RunFor(2000);
    StopAndSave();
    EXPECT_NEAR(Duration("a"), Duration("v"), FrameSeconds);
    const TBytes sound = DecodedSound();
    EXPECT_TRUE(std::all_of(sound.begin(), sound.end(), [](std::uint8_t b) { return b == 0; }));
}

// An idle output's monitor as the second source is silence beside the microphone's sound.
TEST_F(AudioRecording, AnIdleMonitorAsTheSecondSourceIsNotToldAsStopped) {
    REQUIRE_PULSE();
    recorder.SetSecondAudioInput("speaker.monitor");
    StartFeeding(KnownSamples(MicBytesPerSecond, 2.5));
    RunFor(2500);
    StopAndSave(); // no error
    EXPECT_NEAR(Duration("a"), Duration("v"), FrameSeconds);
}
