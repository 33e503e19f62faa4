// Recordings with sound from the microphone of the private sound server, a pipe fed with known
// samples (8000 Hz, mono, 16 bits), on the private display.
#include "audio/wave_format.h"
#include "media_tools.h"
#include "pipe_microphone.h"
#include "recorder_fixture.h"
#include "test_window.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>

using namespace vidmora;
using TBytes = std::vector<std::uint8_t>;

namespace {

const TRect Area{100, 100, 64, 32};
constexpr std::uint32_t MicBytesPerSecond = 16000;
constexpr int Mono16bit8000HzIndex = Mono16bit8000Hz - 1;
constexpr double OneBufferSeconds = 1.0; // the recorder's audio buffers are 1000 ms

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
    // Starts a recording and, once its record stream is on the server, feeds Samples.
    void StartFeeding(const TBytes& samples) {
        ASSERT_TRUE(recorder.StartRecording(target));
        ASSERT_TRUE(WaitForRecordStreams(1));
        mic.Feed(samples);
    }
    void FinishFeeding(std::size_t size) {
        while (mic.Fed() < size)
            RunFor(20);
        mic.Drain();
    }
    void StopAndSave() {
        recorder.StopRecording();
        ASSERT_TRUE(WaitForRunEnd(recorder));
        ASSERT_TRUE(recorder.SaveSucceeded()) << ::testing::PrintToString(log.Entries());
        EXPECT_TRUE(log.Only({"Error"}).empty()) << ::testing::PrintToString(log.Entries());
    }
    // Seconds of the stream of the kind: its frames (samples for the sound) at its rate.
    double Duration(const std::string& kind) {
        auto fields = ProbeStream(target, kind);
        const double frames = std::stod(fields["nb_frames"]);
        if (kind == "a") return frames / std::stod(fields["sample_rate"]);
        const std::string rate = fields["r_frame_rate"];
        return frames * std::stod(rate.substr(rate.find('/') + 1)) / std::stod(rate);
    }
    TBytes DecodedSound() {
        const std::string decoded =
            Decode(target, "a", "-f s16le", TAllowedMessage::ChannelLayoutGuess);
        return TBytes(decoded.begin(), decoded.end());
    }

    QTemporaryDir folder;
    const std::string target = folder.filePath("sound.avi").toStdString();
    TOrvane recorder;
    TEventLog log;
    TPipeMicrophone mic{"VIDMORA_MIC_FIFO", MicBytesPerSecond};
};

TEST_F(AudioRecording, FiveSecondsKeepEveryFedSampleBesideTheVideo) {
    REQUIRE_PULSE();
    const TTestWindow window(Area, {0x336699});
    const TBytes fed = KnownSamples(MicBytesPerSecond, 5.0);
    StartFeeding(fed);
    FinishFeeding(fed.size());
    StopAndSave();

    auto audio = ProbeStream(target, "a");
    EXPECT_EQ(audio["nb_streams"], "2");
    EXPECT_EQ(audio["codec_name"], "pcm_s16le");
    EXPECT_EQ(audio["sample_rate"], "8000");
    EXPECT_EQ(audio["channels"], "1");
    EXPECT_TRUE(DecodedSound() == fed) << "the sound differs from the samples fed";
    EXPECT_NEAR(Duration("a"), 5.0, 0.01);
    EXPECT_NEAR(Duration("v"), Duration("a"), OneBufferSeconds);
}

TEST_F(AudioRecording, APauseStopsSoundAndPictureTogether) {
    REQUIRE_PULSE();
    const TTestWindow window(Area, {0x336699});
    const TBytes fed = KnownSamples(MicBytesPerSecond, 6.0);
    StartFeeding(fed);
    RunFor(2000);
    recorder.PauseRecording();
    RunFor(2000);
    recorder.ResumeRecording();
    FinishFeeding(fed.size());
    StopAndSave();
    EXPECT_EQ(log.Only({"Pause", "Resume"}), (std::vector<std::string>{"Pause", "Resume"}));

    // What was fed during the pause is not in the recording: about 4 of the 6 seconds are.
    const double sound = Duration("a");
    EXPECT_NEAR(sound, 4.0, 0.3);
    EXPECT_NEAR(Duration("v"), sound, OneBufferSeconds);
    // The sound is the start of what was fed, then its end.
    const TBytes decoded = DecodedSound();
    ASSERT_GT(decoded.size(), 2 * MicBytesPerSecond);
    EXPECT_TRUE(std::equal(fed.begin(), fed.begin() + MicBytesPerSecond, decoded.begin()));
    EXPECT_TRUE(
        std::equal(fed.end() - MicBytesPerSecond, fed.end(), decoded.end() - MicBytesPerSecond));
}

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
    EXPECT_EQ(Pactl("get-default-source"), "mic48\n");

    recorder.SetUseAudioRecord(true);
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
    EXPECT_EQ(sound.size(), fed.size());
    EXPECT_TRUE(TBytes(sound.begin(), sound.end()) == fed) << "the sound is not what mic48 was fed";
}

TEST_F(AudioInputs, VolumesAreSetInPercentAndStoredAsGiven) {
    TOrvane recorder;
    recorder.SetAudioInputVolume("mic", 50);
    EXPECT_EQ(recorder.AudioInputInfo()[1].Volume, 50);
    EXPECT_EQ(SourceVolume("mic"), 32768u);
    recorder.GetAudioInputs();
    EXPECT_EQ(recorder.AudioInputInfo()[1].Volume, 50);

    recorder.SetAudioInputVolume("mic48", 150);
    EXPECT_EQ(recorder.AudioInputInfo()[2].Volume, 150);
    EXPECT_EQ(SourceVolume("mic48"), 65535u); // the mixer's maximum
    // A name that no source has changes nothing.
    recorder.SetAudioInputVolume("MIC", 10);
    EXPECT_EQ(SourceVolume("mic"), 32768u);
}

} // namespace

TEST(AudioFormats, TwentyFormatsAndTheDefaultIndexOnlyOnce) {
    REQUIRE_DISPLAY();
    TOrvane recorder;
    // The constructor has asked once already.
    EXPECT_EQ(recorder.AudioFormatIndex(), Mono16bit8000Hz - 1);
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
    if (const char* server = std::getenv("PULSE_SERVER")) saved = server;
    setenv("PULSE_SERVER", "unix:/nonexistent/vidmora-no-server", 1);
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
    EXPECT_EQ(recorder.AudioInputIndex(), 0);
}
