// SPDX-License-Identifier: GPL-3.0-or-later
// A pause from the window's button, from the tray menu or from the Pause key pauses sound
// and picture together: the file's sound lasts as long as its picture, and what the
// microphone heard during the pause is left out of both.
#include "app/main_window.h"
#include "app_fixture.h"
#include "audio/wave_format.h"
#include "media_tools.h"
#include "pipe_microphone.h"
#include "synthetic_input.h"
#include "test_window.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <X11/keysym.h>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace vidmora;
using TBytes = std::vector<std::uint8_t>;

namespace {

constexpr std::uint32_t MicBytesPerSecond = 16000; // the pipe microphone: 8000 Hz, mono, 16 bits
constexpr int PauseMs = 2500;

struct TPausePath {
    const char* what;
    int playbackRate; // the window's slider: frames a second
    std::function<void(TfrmMain&)> toggle;
    bool compressed = false; // compressed on the fly with the first codec, as the window starts
};

void PrintTo(const TPausePath& path, std::ostream* out) {
    *out << path.what << " at " << path.playbackRate << " fps";
}

void ClickPauseButton(TfrmMain& form) {
    QTest::mouseClick(form.pauseOrResume, Qt::LeftButton);
}

void ChooseTrayPause(TfrmMain& form) {
    form.trayPauseOrResume->trigger();
}

void PressPauseKey(TfrmMain&) {
    TSyntheticInput().Key(XK_Pause);
}

double Seconds(const std::map<std::string, std::string>& stream) {
    const double frames = std::stod(stream.at("nb_frames"));
    if (stream.count("sample_rate")) return frames / std::stod(stream.at("sample_rate"));
    const std::string rate = stream.at("r_frame_rate");
    return frames * std::stod(rate.substr(rate.find('/') + 1)) / std::stod(rate);
}

// Where the first Length bytes of Piece start in Sound; npos when they are not there.
std::size_t OffsetOf(const TBytes& sound, const TBytes& fed, std::size_t from, std::size_t length) {
    const auto at =
        std::search(sound.begin(), sound.end(), fed.begin() + from, fed.begin() + from + length);
    return at == sound.end() ? std::string::npos : static_cast<std::size_t>(at - sound.begin());
}

class WindowPause : public ::testing::TestWithParam<TPausePath> {};

TEST_P(WindowPause, PausesSoundAndPictureTogether) {
    REQUIRE_DISPLAY();
    REQUIRE_PULSE();
    RestoreServerState();
    const TPausePath& path = GetParam();
    TPipeMicrophone mic{"VIDMORA_MIC_FIFO", MicBytesPerSecond};
    TMainWindowFixture fixture;
    TfrmMain& form = fixture.Form();
    TMessageBoxAnswerer boxes;
    if (!path.compressed) form.recordType->setCurrentIndex(0);
    form.playbackRate->setValue(path.playbackRate);
    form.Orvane().SetUseAudioRecord(true);
    form.Orvane().SetAudioFormatIndex(Mono16bit8000Hz - 1);
    RestoreServerState(); // the rate slider set the microphone's volume to the dialog's
    const TBytes fed = KnownSamples(MicBytesPerSecond, 12.0);

    form.startRecordingClicked();
    ASSERT_TRUE(WaitUntil([&] { return form.stopRecording->isEnabled(); }));
    ASSERT_TRUE(WaitUntil([] { return WaitForRecordStreams(1, 10); }, 10000));
    mic.Feed(fed);
    QTest::qWait(2000);
    path.toggle(form);
    ASSERT_TRUE(WaitUntil([&] { return form.pauseOrResume->text() == "Resume"; }));
    QTest::qWait(PauseMs);
    path.toggle(form);
    ASSERT_TRUE(WaitUntil([&] { return form.pauseOrResume->text() == "Pause"; }));
    QTest::qWait(2000);
    const std::size_t fedAtStop = mic.Fed();
    form.stopRecordingClicked();
    ASSERT_TRUE(WaitUntil(
        [&] { return !form.Orvane().ThreadRunning() && form.startRecording->isEnabled(); }, 30000));
    mic.Stop();
    ASSERT_TRUE(form.Orvane().SaveSucceeded());

    const auto video = ProbeStream(form.FLastFile, "v");
    const auto sound = ProbeStream(form.FLastFile, "a", TAllowedMessage::ChannelLayoutGuess);
    const double frameSeconds = 1.0 / path.playbackRate;
    EXPECT_NEAR(Seconds(sound), Seconds(video), frameSeconds);
    // The sound holds the samples fed before the pause and after it, in order, and the
    // samples fed during the pause are not there.
    const std::string decoded =
        Decode(form.FLastFile, "a", "-f s16le", TAllowedMessage::ChannelLayoutGuess);
    const TBytes recorded(decoded.begin(), decoded.end());
    constexpr std::size_t Probe = 64;
    const std::size_t first = OffsetOf(recorded, fed, 0, Probe);
    const std::size_t last = OffsetOf(recorded, fed, fedAtStop - MicBytesPerSecond, Probe);
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(last, std::string::npos);
    const double heard = static_cast<double>(last + MicBytesPerSecond - first) / MicBytesPerSecond;
    const double fedSeconds = static_cast<double>(fedAtStop) / MicBytesPerSecond;
    EXPECT_NEAR(heard, fedSeconds - PauseMs / 1000.0, 0.4)
        << "the samples fed during the pause are left out";
    EXPECT_TRUE(boxes.Texts().contains("Recording stopped"));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, WindowPause,
    ::testing::Values(TPausePath{"the Pause button", 1, ClickPauseButton, true},
                      TPausePath{"the Pause button", 5, ClickPauseButton},
                      TPausePath{"the tray's Pause item", 5, ChooseTrayPause},
                      TPausePath{"the Pause key", 5, PressPauseKey}),
    [](const ::testing::TestParamInfo<TPausePath>& info) {
        std::string name = std::string(info.param.what) + " at " +
                           std::to_string(info.param.playbackRate) + " fps";
        name.erase(
            std::remove_if(name.begin(), name.end(),
                           [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }),
            name.end());
        return name;
    });

} // namespace
