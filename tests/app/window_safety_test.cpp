// SPDX-License-Identifier: GPL-3.0-or-later
// No setting of the window spoils a recording, no box comes up while one runs, and the ways
// back to the window and out of the program work, on the test display with a tray host and
// the private sound server's pipe microphone.
#include "app/effects_dialog.h"
#include "app/option_dialog.h"
#include "app/radio_group.h"
#include "app/second_source_controls.h"
#include "app/settings_store.h"
#include "app/up_down.h"
#include "app_fixture.h"
#include "audio/wave_format.h"
#include "engine/playback_speed.h"
#include "media_tools.h"
#include "pipe_microphone.h"
#include "test_window.h"
#include "user_clicks.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSlider>
#include <QSystemTrayIcon>
#include <QTest>
#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

using namespace vidmora;

namespace {

constexpr std::uint32_t MicBytesPerSecond = 16000; // the pipe microphone: 8000 Hz, mono, 16 bits
constexpr int Mono16bit8000HzIndex = Mono16bit8000Hz - 1;

double Number(const std::map<std::string, std::string>& fields, const std::string& name) {
    const auto field = fields.find(name);
    return field == fields.end() ? 0 : std::atof(field->second.c_str());
}

// Selects the item as the user does, which raises the list's handler even for the same item.
void Choose(QComboBox* list, int item) {
    list->setCurrentIndex(item);
    emit list->activated(item);
}

// The window set to record a 320x200 area uncompressed, with the microphone as 8000 Hz mono,
// into a folder of its own; the settings go through the controls as a user sets them.
class WindowRecording : public testing::Test {
protected:
    void SetUp() override {
        REQUIRE_DISPLAY();
        REQUIRE_PULSE();
        RestoreServerState();
        FFixture = std::make_unique<TMainWindowFixture>();
        TfrmMain& form = Form();
        Choose(form.recordType, 0);
        form.regionType->SetItemIndex(3);
        form.areaWidth->setText("320");
        form.areaHeight->setText("200");
        Folder = FFixture->Home() + "/clips/";
        QDir().mkpath(Folder);
        form.storageFolder->setText(Folder);
        ClickOn(form.openAvOptions);
        Form().Options().AudioFormat->setCurrentIndex(Mono16bit8000HzIndex);
        ClickOn(Form().Options().OkButton);
        RestoreServerState(); // the dialog set the microphone's volume to its slider's
    }
    void TearDown() override { RestoreServerState(); }
    TfrmMain& Form() { return FFixture->Form(); }
    TfrmOption& Options() { return Form().Options(); }
    // Full auto mode off, then the rates as the user sets them.
    void SetRates(int fps, int msPerFrame) {
        ClickOn(Form().openAvOptions);
        if (Options().AutoMode->isChecked()) ClickOn(Options().AutoMode);
        Form().playbackRate->setValue(fps);
        Options().TrackBarRecord->setValue(msPerFrame);
        ClickOn(Options().OkButton);
    }
    // Starts, feeds the microphone for Seconds and stops with "Full Stop"; false when the
    // recording did not start or did not end.
    bool Record(double seconds) {
        TPipeMicrophone mic("VIDMORA_MIC_FIFO", MicBytesPerSecond);
        if (!mic.Available()) return false;
        ClickOn(Form().startRecording);
        if (!WaitUntil([&] { return Form().stopRecording->isEnabled(); })) return false;
        if (Form().Orvane().UseAudioRecord() &&
            !WaitUntil([] { return WaitForRecordStreams(1, 10); }))
            return false;
        mic.Feed(KnownSamples(MicBytesPerSecond, seconds + 5, 1));
        QTest::qWait(static_cast<int>(seconds * 1000));
        ClickOn(Form().stopRecording);
        mic.Stop();
        return WaitUntil(
            [&] { return !Form().Orvane().ThreadRunning() && Form().startRecording->isEnabled(); },
            30000);
    }

    std::unique_ptr<TMainWindowFixture> FFixture;
    QString Folder;
    TMessageBoxAnswerer Boxes;
};

} // namespace

// A colour change, the same colour chosen again, and the options dialog closed with "OK" or
// "Cancel" keep a rate of 30 fps: the file plays at 30 fps and its picture lasts as long as
// its sound, within a frame.
TEST_F(WindowRecording, NoSettingChangesTheRates) {
    const std::vector<std::pair<std::string, std::function<void()>>> changes = {
        {"the same colour chosen again", [&] { Choose(Form().colourDepth, 0); }},
        {"24 bit chosen", [&] { Choose(Form().colourDepth, 1); }},
        {"A/V Options, OK",
         [&] {
             ClickOn(Form().openAvOptions);
             ClickOn(Options().OkButton);
         }},
        {"A/V Options, Cancel",
         [&] {
             ClickOn(Form().openAvOptions);
             ClickOn(Options().CancelButton);
         }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        SetRates(30, 33);
        change();
        EXPECT_EQ(Form().playbackRate->value(), 30);
        EXPECT_EQ(Form().playbackRateText->text(), "30 fps");
        ASSERT_TRUE(Record(2.0));
        ASSERT_TRUE(Form().Orvane().SaveSucceeded()) << Boxes.Texts().join("; ").toStdString();
        const auto video = ProbeStream(Form().FLastFile, "v");
        const auto audio = ProbeStream(Form().FLastFile, "a");
        EXPECT_EQ(video.at("r_frame_rate"), "30/1");
        const double videoSeconds = Number(video, "duration");
        const double soundSeconds = Number(audio, "nb_frames") / Number(audio, "sample_rate");
        EXPECT_GT(videoSeconds, 1.5);
        EXPECT_NEAR(soundSeconds, videoSeconds, 1.0 / 30 + 1e-3);
    }
}

// Sound with rates that do not play in real time is refused before anything is recorded, with
// the reason; the window shows the speed beside the rate. Without sound the same rates make a
// time-lapse.
TEST_F(WindowRecording, SoundAtRatesThatAreNotRealTimeIsRefused) {
    SetRates(30, 1000);
    EXPECT_EQ(Form().playbackRateText->text(), "30 fps, plays 30x faster: a time-lapse");
    EXPECT_EQ(Options().PlaybackRateLabel->text(), Form().playbackRateText->text());
    ClickOn(Form().startRecording);
    EXPECT_EQ(Boxes.Texts(), QStringList{QString::fromStdString(SoundTimingProblem(1000, 30))});
    EXPECT_FALSE(Form().Orvane().ThreadRunning());
    EXPECT_TRUE(QDir(Folder).isEmpty());
    // The menus show no start.
    EXPECT_TRUE(Form().startRecording->isEnabled());
    EXPECT_TRUE(Form().menuRecordScreen->isEnabled());
    EXPECT_FALSE(Form().trayStopRecording->isEnabled());

    ClickOn(Form().openAvOptions);
    ClickOn(Options().AudioRecord);
    ClickOn(Options().OkButton);
    ASSERT_FALSE(Form().Orvane().UseAudioRecord());
    ASSERT_TRUE(Record(2.5));
    const auto video = ProbeStream(Form().FLastFile, "v");
    EXPECT_EQ(video.at("r_frame_rate"), "30/1");
    EXPECT_EQ(ProbeStream(Form().FLastFile, "a").count("codec_name"), 0u);
    // A frame a second for 2.5 s, played at 30 a second.
    EXPECT_NEAR(Number(video, "duration"), 3.0 / 30, 1.5 / 30);
}

// A start into a folder that is gone is refused with the reason, and the menus stay idle.
TEST_F(WindowRecording, ARefusedStartLeavesTheMenusIdle) {
    Form().storageFolder->setText(Folder + "gone/");
    ClickOn(Form().startRecording);
    Form().trayRecordScreen->trigger();
    const QStringList texts = Boxes.Texts();
    ASSERT_EQ(texts.size(), 3); // the refusal, the tray command's hint and the refusal again
    EXPECT_EQ(texts.first(), texts.last());
    EXPECT_TRUE(texts.last().startsWith("Not exist file path.\n" + Folder + "gone"))
        << texts.last().toStdString();
    EXPECT_FALSE(Form().Orvane().ThreadRunning());
    for (QAction* item : {Form().menuRecordArea, Form().menuRecordScreen, Form().trayRecordScreen,
                          Form().trayRecordWindow})
        EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
    EXPECT_FALSE(Form().trayStopRecording->isEnabled());
    EXPECT_TRUE(Form().startRecording->isEnabled());
}

// An error and a notice of the recorder during a recording come as no box: the status bar,
// the tray's tooltip and a desktop notice tell them, and "Full Stop" ends the run at once.
TEST_F(WindowRecording, NothingModalWhileRecording) {
    ClickOn(Form().openAvOptions);
    ClickOn(Options().AudioRecord);
    ClickOn(Options().OkButton);
    TOrvane& recorder = Form().Orvane();
    ClickOn(Form().startRecording);
    ASSERT_TRUE(WaitUntil([&] { return Form().stopRecording->isEnabled(); }));
    // As the recording thread raises them.
    std::thread raising([&] {
        recorder.OnError(&recorder, "The sound source stopped");
        recorder.OnQuestion(&recorder, {TUserQuestion::Notice, "A notice"});
    });
    raising.join();
    QTest::qWait(300);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(Boxes.Texts(), QStringList{});
    Form().showElapsedTimeInTray();
    EXPECT_TRUE(Form().statusLabel->text().contains("A notice"))
        << Form().statusLabel->text().toStdString();
    EXPECT_TRUE(Form().trayIcon->toolTip().contains("A notice"));
    EXPECT_TRUE(recorder.Recording());
    TakeScreenshot("recording_with_notice.png");

    QElapsedTimer stopping;
    stopping.start();
    ClickOn(Form().stopRecording);
    EXPECT_FALSE(recorder.Recording());
    ASSERT_TRUE(WaitUntil([&] { return !recorder.ThreadRunning(); }, 10000));
    EXPECT_LT(stopping.elapsed(), 5000);
    EXPECT_EQ(Boxes.Texts(), QStringList{"Recording stopped"});
    EXPECT_TRUE(recorder.SaveSucceeded());
    // Once the run is over, errors come as boxes again.
    recorder.OnError(&recorder, "After the run");
    EXPECT_EQ(Boxes.Texts(), (QStringList{"Recording stopped", "After the run"}));
}

// The time limit, "Audio record" and their controls are enabled exactly when they are on: at
// the start, after a switch and after "Reset Settings".
TEST(WindowControls, ControlsAreEnabledWhenTheirFeatureIsOn) {
    REQUIRE_DISPLAY();
    TMainWindowFixture fixture;
    TfrmMain& form = fixture.Form();
    TfrmOption& options = form.Options();
    const auto expectStates = [&](bool timeLimit, bool sound) {
        for (QWidget* control : std::initializer_list<QWidget*>{
                 form.timeLimitHours, form.timeLimitMinutes, form.timeLimitSeconds,
                 form.timeLimitHoursLabel, form.timeLimitHoursArrows})
            EXPECT_EQ(control->isEnabled(), timeLimit) << control->metaObject()->className();
        for (QWidget* control : std::initializer_list<QWidget*>{
                 options.AudioFormat, options.AudioInput, options.AudioFormatCaption,
                 options.SecondSource->AlsoRecord, options.SecondSource->SeparateTracks})
            EXPECT_EQ(control->isEnabled(), sound) << control->metaObject()->className();
    };
    {
        SCOPED_TRACE("at the start");
        ASSERT_TRUE(form.timeLimitOn->isChecked());
        ASSERT_TRUE(options.AudioRecord->isChecked());
        expectStates(true, true);
    }
    {
        SCOPED_TRACE("switched off");
        ClickOn(form.timeLimitOn);
        ClickOn(form.openAvOptions);
        ClickOn(options.AudioRecord);
        ClickOn(options.OkButton);
        expectStates(false, false);
    }
    {
        SCOPED_TRACE("after Reset Settings");
        TMessageBoxAnswerer boxes;
        form.resetSettings->trigger();
        ASSERT_TRUE(form.timeLimitOn->isChecked());
        ASSERT_TRUE(options.AudioRecord->isChecked());
        expectStates(true, true);
    }
}

// "Options" in the tray brings the window back shown, not minimised and active, after a
// recording from the tray with the window hidden while minimised.
TEST(WindowControls, OptionsInTheTrayBringsTheWindowBack) {
    REQUIRE_DISPLAY();
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable()) << "scripts/test starts a tray host";
    TMainWindowFixture fixture;
    TfrmMain& form = fixture.Form();
    TMessageBoxAnswerer boxes;
    form.Orvane().SetUseAudioRecord(false);
    const QString folder = fixture.Home() + "/clips/";
    QDir().mkpath(folder);
    form.storageFolder->setText(folder);
    form.showMinimized();
    form.close();
    ASSERT_FALSE(form.isVisible());
    form.trayRecordScreen->trigger();
    ASSERT_TRUE(WaitUntil([&] { return form.stopRecording->isEnabled(); }));
    QTest::qWait(500);
    form.trayStopRecording->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !form.Orvane().ThreadRunning(); }));

    form.trayShowWindow->trigger();
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.isMinimized());
    EXPECT_FALSE(form.MainWindowHidden());
    EXPECT_TRUE(WaitUntil([&] { return form.isActiveWindow(); }, 3000));
}

namespace {

using TRgb = std::array<int, 3>;

// A frame of a file decoded as 24-bit RGB: the last of them when Last, else the first.
struct TDecodedFrame {
    TDecodedFrame(const std::string& file, int width, int height, bool last)
        : Width(width), Height(height) {
        const std::string frames =
            Decode(file, "v", "-f rawvideo -pix_fmt rgb24", TAllowedMessage::LargeFrames);
        const std::size_t size = static_cast<std::size_t>(width) * height * 3;
        if (frames.size() >= size) Pixels = frames.substr(last ? frames.size() - size : 0, size);
    }
    TRgb At(int x, int y) const {
        const auto* rgb = reinterpret_cast<const unsigned char*>(Pixels.data()) +
                          (static_cast<std::size_t>(y) * Width + x) * 3;
        return {rgb[0], rgb[1], rgb[2]};
    }
    int Width, Height;
    std::string Pixels;
};

TRgb Rgb(std::uint32_t colour) {
    return {static_cast<int>(colour >> 16), static_cast<int>((colour >> 8) & 0xFF),
            static_cast<int>(colour & 0xFF)};
}

// The screen with a coloured square in each corner, recorded whole at 24 bits, uncompressed.
class RotatedRecording : public testing::Test {
protected:
    static constexpr int ScreenWidth = 1920, ScreenHeight = 1080, Corner = 100;
    static constexpr std::uint32_t TopLeft = 0xFF0000, TopRight = 0x00FF00, BottomLeft = 0x0000FF,
                                   BottomRight = 0xFFFF00;
    void SetUp() override {
        REQUIRE_DISPLAY();
        FFixture = std::make_unique<TMainWindowFixture>();
        TfrmMain& form = Form();
        form.move(700, 400); // clear of the corners
        Choose(form.recordType, 0);
        Choose(form.colourDepth, 1);
        form.recordCursor->setChecked(false);
        form.timeStampOn->setChecked(false);
        form.Orvane().SetUseAudioRecord(false);
        QDir().mkpath(FFixture->Home() + "/turned/");
        form.storageFolder->setText(FFixture->Home() + "/turned/");
        ASSERT_EQ(form.Orvane().ScreenArea().Rect(), (TRect{0, 0, ScreenWidth, ScreenHeight}));
        const int right = ScreenWidth - Corner, bottom = ScreenHeight - Corner;
        for (const auto& [bounds, colour] : std::vector<std::pair<TRect, std::uint32_t>>{
                 {{0, 0, Corner, Corner}, TopLeft},
                 {{right, 0, Corner, Corner}, TopRight},
                 {{0, bottom, Corner, Corner}, BottomLeft},
                 {{right, bottom, Corner, Corner}, BottomRight}})
            FCorners.push_back(std::make_unique<TTestWindow>(bounds, std::vector{colour}));
    }
    TfrmMain& Form() { return FFixture->Form(); }
    // "Use screen rotation" with "Rotate to left", in the Effects dialog.
    void TurnLeft() {
        ClickOn(Form().openEffects);
        TfrmFilterEffects& dialog = Form().FilterEffects();
        for (QRadioButton* button : dialog.ScreenRotation->findChildren<QRadioButton*>())
            if (button->text() == "Rotate to left") ClickOn(button);
        ClickOn(dialog.UseScreenRotation);
        ClickOn(dialog.OkBtn);
        ASSERT_TRUE(Form().Orvane().UseFilters().Contains(UseRotateImage));
    }
    void WaitForFrames(int frames) {
        const int until = Form().Orvane().CapturedFrames() + frames;
        ASSERT_TRUE(WaitUntil([&] { return Form().Orvane().CapturedFrames() >= until; }));
    }
    void Stop() {
        ClickOn(Form().stopRecording);
        ASSERT_TRUE(WaitUntil([&] { return !Form().Orvane().ThreadRunning(); }, 30000));
        ASSERT_TRUE(Form().Orvane().SaveSucceeded()) << Boxes.Texts().join("; ").toStdString();
    }

    std::unique_ptr<TMainWindowFixture> FFixture;
    std::vector<std::unique_ptr<TTestWindow>> FCorners;
    TMessageBoxAnswerer Boxes;
};

} // namespace

// Turned at the start, the file is as tall as the screen is wide, and each corner holds the
// screen's corner a quarter turn to the left brings there.
TEST_F(RotatedRecording, AQuarterTurnAtTheStartGivesAFileOfTheTurnedSize) {
    TurnLeft();
    ClickOn(Form().startRecording);
    ASSERT_TRUE(WaitUntil([&] { return Form().stopRecording->isEnabled(); }));
    WaitForFrames(2);
    Stop();
    const auto video = ProbeStream(Form().FLastFile, "v", TAllowedMessage::LargeFrames);
    EXPECT_EQ(video.at("width"), "1080");
    EXPECT_EQ(video.at("height"), "1920");
    const TDecodedFrame frame(Form().FLastFile, ScreenHeight, ScreenWidth, false);
    ASSERT_FALSE(frame.Pixels.empty());
    const int right = ScreenHeight - 10, bottom = ScreenWidth - 10;
    EXPECT_EQ(frame.At(10, 10), Rgb(TopRight));
    EXPECT_EQ(frame.At(right, 10), Rgb(BottomRight));
    EXPECT_EQ(frame.At(10, bottom), Rgb(TopLeft));
    EXPECT_EQ(frame.At(right, bottom), Rgb(BottomLeft));
}

// Switched on during a recording, the turned picture is fitted whole into the file's size,
// between black bars.
TEST_F(RotatedRecording, AQuarterTurnDuringARecordingIsFittedWhole) {
    ClickOn(Form().startRecording);
    ASSERT_TRUE(WaitUntil([&] { return Form().stopRecording->isEnabled(); }));
    WaitForFrames(1);
    TurnLeft();
    WaitForFrames(2);
    Stop();
    const auto video = ProbeStream(Form().FLastFile, "v", TAllowedMessage::LargeFrames);
    EXPECT_EQ(video.at("width"), "1920");
    EXPECT_EQ(video.at("height"), "1080");
    const TDecodedFrame frame(Form().FLastFile, ScreenWidth, ScreenHeight, true);
    ASSERT_FALSE(frame.Pixels.empty());
    // 1080 x 1920 scaled to 1080 high is 607 wide, from x = 656 on.
    const int left = (ScreenWidth - ScreenHeight * ScreenHeight / ScreenWidth) / 2;
    const int right = ScreenWidth - left - 1;
    for (const int y : {5, ScreenHeight / 2, ScreenHeight - 5}) {
        EXPECT_EQ(frame.At(left - 20, y), (TRgb{0, 0, 0}));
        EXPECT_EQ(frame.At(right + 20, y), (TRgb{0, 0, 0}));
    }
    EXPECT_EQ(frame.At(left + 10, 10), Rgb(TopRight));
    EXPECT_EQ(frame.At(right - 10, 10), Rgb(BottomRight));
    EXPECT_EQ(frame.At(left + 10, ScreenHeight - 10), Rgb(TopLeft));
    EXPECT_EQ(frame.At(right - 10, ScreenHeight - 10), Rgb(BottomLeft));
}

// Each preset sets the rate, the colours, the codec and the sound format at once, and the file
// has them; a change of one of its settings afterwards makes the menu say "Custom", and the
// preset is stored with the settings.
TEST_F(WindowRecording, PresetsSetEveryCoupledSettingAtOnce) {
    Form().areaWidth->setText("320");
    Form().areaHeight->setText("240");
    struct TCase {
        QString Preset;
        std::string TimeBase; // one frame of the declared rate
        std::string Channels;
    };
    const std::vector<TCase> cases = {{"Slides and documents", "1/5", "1"},
                                      {"Screencast", "1/30", "2"},
                                      {"Screencast with desktop sound", "1/30", "2"},
                                      {"Full motion", "1/60", "2"}};
    QStringList items;
    for (QAction* item : Form().presetsMenu->actions())
        items << item->text();
    EXPECT_EQ(items, (QStringList{"Slides and documents", "Screencast",
                                  "Screencast with desktop sound", "Full motion", "", "Custom"}));
    EXPECT_TRUE(Form().trayMenu->actions().contains(Form().presetsMenu->menuAction()));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Preset.toStdString());
        QAction* item = nullptr;
        for (QAction* action : Form().presetsMenu->actions())
            if (action->text() == c.Preset) item = action;
        ASSERT_NE(item, nullptr);
        item->trigger();
        EXPECT_TRUE(item->isChecked());
        EXPECT_EQ(Form().Orvane().Colors(), pf24bit);
        EXPECT_EQ(Form().Orvane().RecordType(), CompressOnFly);
        const bool desktop = c.Preset.contains("desktop");
        EXPECT_EQ(Form().Orvane().SecondAudioInput().empty(), !desktop);
        ASSERT_TRUE(Record(1.5));
        ASSERT_TRUE(Form().Orvane().SaveSucceeded()) << Boxes.Texts().join("; ").toStdString();
        const auto video = ProbeStream(Form().FLastFile, "v");
        const auto audio = ProbeStream(Form().FLastFile, "a");
        EXPECT_EQ(video.at("codec_name"), "h264");
        EXPECT_EQ(video.at("time_base"), c.TimeBase);
        EXPECT_EQ(audio.at("sample_rate"), "48000");
        EXPECT_EQ(audio.at("channels"), c.Channels);
    }

    // One setting changed: no preset holds any more.
    Form().presetsMenu->popup(Form().mapToGlobal(QPoint(0, 0)));
    QApplication::processEvents();
    EXPECT_TRUE(Form().presetsMenu->actions().at(3)->isChecked());
    TakeScreenshot("presets_menu.png");
    Form().presetsMenu->hide();
    Form().playbackRate->setValue(59);
    Form().ShowCurrentPreset();
    EXPECT_TRUE(Form().customPreset->isChecked());
    Form().playbackRate->setValue(60);
    Form().ShowCurrentPreset();
    EXPECT_TRUE(Form().presetsMenu->actions().at(3)->isChecked());

    Form().Settings().Store();
    QSettings stored(FFixture->ConfigFolder() + "/vidmora/vidmora.conf", QSettings::IniFormat);
    EXPECT_EQ(stored.value("Window/Preset").toString(), "Full motion");
    FFixture->Restart();
    Form().ShowCurrentPreset();
    EXPECT_TRUE(Form().presetsMenu->actions().at(3)->isChecked());
}

// The Options page shows what "Start Record" records and chooses it.
TEST(WindowControls, TheRecordListShowsAndChoosesWhatStartRecordRecords) {
    REQUIRE_DISPLAY();
    TMainWindowFixture fixture;
    TfrmMain& form = fixture.Form();
    EXPECT_EQ(form.recordTarget->currentText(), "Full screen");
    form.recordTarget->setFocus();
    QTest::keyClick(form.recordTarget, Qt::Key_Down);
    EXPECT_EQ(form.regionType->ItemIndex(), 3);
    EXPECT_EQ(form.Orvane().ScreenArea().ScreenRegion(), FixedStable);
    form.areaLeft->setText("100");
    form.areaTop->setText("50");
    form.areaWidth->setText("640");
    form.areaHeight->setText("480");
    EXPECT_EQ(form.recordTarget->currentText(), "Area 640x480 at 100,50");
    EXPECT_EQ(form.Orvane().ScreenArea().Rect(), (TRect{100, 50, 640, 480}));
    TakeScreenshot("main_window_record_list.png");
    QTest::keyClick(form.recordTarget, Qt::Key_Down);
    EXPECT_EQ(form.Orvane().ScreenArea().ScreenRegion(), FreeHand);
    EXPECT_EQ(form.recordTarget->currentText(), "Area drawn with the mouse");
    // A menu command shows its choice too.
    form.regionType->SetItemIndex(0);
    EXPECT_EQ(form.recordTarget->currentText(), "Window pick");
}
