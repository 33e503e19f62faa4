// SPDX-License-Identifier: GPL-3.0-or-later
// The mixer of the private sound server: the pipe sources "mic" and "mic48" and the monitor of
// the null sink "speaker", at volumes each test sets.
#include "audio/audio_mixer.h"

#include "pipe_microphone.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <thread>

namespace vidmora {
namespace {

// Runs TAudioMixer against the private PulseAudio server and checks both directions: what the
// mixer writes is read back with pactl, and what pactl changes must reach the mixer's callbacks.
// SetUp brings the server to known volumes before it builds the mixer, and TearDown puts the
// server back for the tests that follow. Without a server SetUp skips, which leaves Mixer null and
// the test body unrun; TearDown still runs, so it asks for the server again. Lines are addressed
// by their index in the server's source list, 0 to 2.
class AudioMixerTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_PULSE();
        SetKnownMixerState();
        Mixer = std::make_unique<TAudioMixer>();
    }
    void TearDown() override {
        if (PulseServerAvailable()) RestoreServerState();
    }
    std::unique_ptr<TAudioMixer> Mixer;
};

TEST_F(AudioMixerTest, TheRecordingDestinationHasTheServersSourcesInOrder) {
    EXPECT_EQ(Mixer->MixerCount(), 1u);
    EXPECT_EQ(Mixer->OpenResult(), MMSYSERR_NOERROR);
    EXPECT_EQ(Mixer->MixerName(), "pulseaudio");
    EXPECT_EQ(Mixer->DestinationCount(), 1);
    EXPECT_EQ(Mixer->DestinationName(), "Recording Control");
    ASSERT_EQ(Mixer->LineCount(), 3);
    const struct {
        const char* Name;
        int Volume;
    } expected[] = {{"speaker.monitor", 100}, {"mic", 75}, {"mic48", 40}};
    for (int i = 0; i < 3; ++i) {
        TAudioMixerLine& line = Mixer->Lines(i);
        EXPECT_EQ(line.Name(), expected[i].Name);
        EXPECT_EQ(line.LineIndex(), i);
        EXPECT_TRUE(line.HasControl(ctlVolume) && line.HasControl(ctlMute));
        EXPECT_FALSE(line.HasControl(ctlMux));
        // The control ends at 65535, one below the server's own full volume of 65536.
        EXPECT_EQ(line.Control(ctlVolume).Bounds.dwMaximum, 65535u);
        EXPECT_EQ(line.VolumePercent(), expected[i].Volume) << expected[i].Name;
    }
    TAudioMixerLine& destination = Mixer->DestinationLine();
    EXPECT_TRUE(destination.HasControl(ctlMux));
    EXPECT_FALSE(destination.HasControl(ctlMixer));
    // The destination has no volume control, so the percentage is -1. LastError belongs to the
    // latest call on the line, so it has to be read before the next one.
    EXPECT_EQ(destination.VolumePercent(), -1);
    EXPECT_EQ(destination.LastError(), MIXERR_INVALCONTROL);
    EXPECT_EQ(destination.SelectedSource(), 1); // mic, the default source
}

TEST_F(AudioMixerTest, SelectingALineMakesItTheDefaultSource) {
    Mixer->DestinationLine().SetSelectedSource(2);
    EXPECT_EQ(Mixer->DestinationLine().LastError(), MMSYSERR_NOERROR);
    EXPECT_EQ(Pactl("get-default-source"), "mic48\n");
    EXPECT_EQ(Mixer->DestinationLine().SelectedSource(), 2);
    // A line that is not in the list cannot be selected, and nothing changes.
    Mixer->DestinationLine().SetSelectedSource(7);
    EXPECT_EQ(Mixer->DestinationLine().LastError(), MMSYSERR_INVALPARAM);
    EXPECT_EQ(Pactl("get-default-source"), "mic48\n");
    // Three lines make items 0 to 2, so item 3 is the first one past the end.
    EXPECT_EQ(Mixer->DestinationLine().SourceOfItem(3, ctlMux), -1);
    EXPECT_EQ(Mixer->DestinationLine().LastError(), MMSYSERR_INVALPARAM);
    // Item 0 would be valid, so the error here comes from the control the destination lacks.
    EXPECT_EQ(Mixer->DestinationLine().SourceOfItem(0, ctlMixer), -1);
    EXPECT_EQ(Mixer->DestinationLine().LastError(), MIXERR_INVALCONTROL);
}

TEST_F(AudioMixerTest, HalfVolumeWrites32768AndReadsBackFifty) {
    TAudioMixerLine& mic = Mixer->Lines(1);
    // 50 % of 65535 is 32767.5, which rounds up to 32768; read back, 32768 * 100 / 65535 is just
    // over 50.
    mic.SetVolumePercent(50);
    EXPECT_EQ(mic.LastError(), MMSYSERR_NOERROR);
    std::vector<std::uint32_t> values;
    ASSERT_EQ(Mixer->MixerHandle()->GetControlValues(mic.Control(ctlVolume).dwControlID, values),
              MMSYSERR_NOERROR);
    EXPECT_EQ(values, std::vector<std::uint32_t>{32768});
    EXPECT_EQ(SourceVolume("mic"), 32768u);
    EXPECT_EQ(mic.VolumePercent(), 50);
    // Out of range: clamped to the control's bounds.
    mic.SetVolumePercent(150);
    EXPECT_EQ(SourceVolume("mic"), 65535u);
    mic.SetVolumePercent(-5);
    EXPECT_EQ(SourceVolume("mic"), 0u);
}

TEST_F(AudioMixerTest, ServerChangesArriveAsLineAndControlChanges) {
    std::vector<std::string> changes;
    // The callbacks are in place before pactl changes anything, so that no notification is missed.
    // Each is noted as text, with the control's kind as a number: 0 for the volume, 2 for the
    // selection of the source.
    Mixer->OnControlChange = [&](TAudioMixer* sender, TAudioMixerLine* line,
                                 TMixerControlType kind) {
        EXPECT_EQ(sender, Mixer.get());
        changes.push_back("control " + line->Name() + " " + std::to_string(kind));
    };
    Mixer->OnLineChange = [&](TAudioMixer*, TAudioMixerLine* line) {
        changes.push_back("line " + line->Name());
    };
    Pactl("set-source-volume mic48 30%");
    Pactl("set-default-source speaker.monitor");
    const auto seen = [&](const std::string& change) {
        return std::find(changes.begin(), changes.end(), change) != changes.end();
    };
    // Ends as soon as both control changes are in, or after about 3 seconds of sleeping. The line
    // change is not waited for, so it must have come by then.
    for (int waited = 0;
         waited < 3000 && !(seen("control mic48 0") && seen("control Recording Control 2"));
         waited += 10) {
        // Notifications are delivered through Qt's event loop, which no one else runs here;
        // sleeping alone would leave the list empty.
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(seen("line mic48")) << ::testing::PrintToString(changes);
    EXPECT_TRUE(seen("control mic48 0")) << ::testing::PrintToString(changes);
    EXPECT_TRUE(seen("control Recording Control 2")) << ::testing::PrintToString(changes);
}

} // namespace
} // namespace vidmora
