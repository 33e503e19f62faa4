// SPDX-License-Identifier: GPL-3.0-or-later
// The settings kept from one start of the window to the next, and "Reset Settings", on the
// test display.
#include "app/effects_dialog.h"
#include "app/option_dialog.h"
#include "app/radio_group.h"
#include "app/second_source_controls.h"
#include "app/settings_store.h"
#include "app_fixture.h"
#include "platform/x11/monitors.h"
#include "test_window.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>

using namespace vidmora;

namespace {

using TLook = std::map<std::string, std::string>;

// The overloads turn a switch, a number or a QString into the one string form that TLook holds. A
// bool matches exactly here, so a switch reads "true" and not "1". Pass no string literal: a
// pointer converts to bool before it converts to QString, so Text("abc") would give "true".
std::string Text(bool on) {
    return on ? "true" : "false";
}

std::string Text(int number) {
    return std::to_string(number);
}

std::string Text(const QString& text) {
    return text.toStdString();
}

// Every setting as the window's controls and the recorder hold it, by name.
TLook Look(TfrmMain& form) {
    // The same setting is often read twice, from its control under "window." and from the recorder
    // under "recorder.". A value that reaches only one of the two then shows up as a difference
    // under its own name. Names must stay unique, since a second entry of the same name would
    // silently replace the first.
    TOrvane& recorder = form.Orvane();
    TLook look;
    look["window.regionType"] = Text(form.regionType->ItemIndex());
    const std::pair<const char*, QLineEdit*> boxes[] = {
        {"areaTop", form.areaTop},
        {"areaLeft", form.areaLeft},
        {"areaWidth", form.areaWidth},
        {"areaHeight", form.areaHeight},
        {"updateRate", form.updateRate},
        {"storageFolder", form.storageFolder},
        {"timeLimitHours", form.timeLimitHours},
        {"timeLimitMinutes", form.timeLimitMinutes},
        {"timeLimitSeconds", form.timeLimitSeconds},
        {"keyFrames", form.Options().EditKeyFrames},
    };
    // The prefix is added here, so the tables hold only the bare control names.
    for (const auto& [name, box] : boxes)
        look[std::string("window.") + name] = Text(box->text());
    const std::pair<const char*, QCheckBox*> switches[] = {
        {"recordCursor", form.recordCursor},         {"drawAreaFrame", form.drawAreaFrame},
        {"drawCrossLines", form.drawCrossLines},     {"minimizeOnStart", form.minimizeOnStart},
        {"restoreOnStop", form.restoreOnStop},       {"overlayDrawing", form.overlayDrawing},
        {"effectsOnOverlay", form.effectsOnOverlay}, {"recordAllMonitors", form.recordAllMonitors},
        {"timeLimitOn", form.timeLimitOn},           {"timeStampOn", form.timeStampOn},
        {"autoMode", form.Options().AutoMode},       {"audioRecord", form.Options().AudioRecord},
    };
    for (const auto& [name, box] : switches)
        look[std::string("window.") + name] = Text(box->isChecked());
    const std::pair<const char*, QComboBox*> lists[] = {
        {"currentMonitor", form.currentMonitor}, {"videoPriority", form.videoPriority},
        {"colourMode", form.colourMode},         {"recordType", form.recordType},
        {"colourDepth", form.colourDepth},       {"fileType", form.fileType},
    };
    for (const auto& [name, list] : lists)
        look[std::string("window.") + name] = Text(list->currentIndex());
    look["window.playbackRate"] = Text(form.playbackRate->value());
    look["window.replaySeconds"] = Text(form.Options().ReplaySeconds());
    look["recorder.replayKey"] = recorder.ReplayKey();

    look["recorder.region"] = Text(static_cast<int>(recorder.ScreenArea().ScreenRegion()));
    const TRect area = recorder.ScreenArea().Rect();
    // The four numbers make one entry, left before top: an area at left 30 and top 40, 320 wide
    // and 200 high, reads "30,40 320x200".
    look["recorder.area"] =
        Text(area.Left) + "," + Text(area.Top) + " " + Text(area.Width) + "x" + Text(area.Height);
    look["recorder.recordCursor"] = Text(recorder.RecordCursor());
    look["recorder.drawAreaCapture"] = Text(recorder.DrawAreaCapture());
    look["recorder.lineRectClear"] = Text(recorder.LineRectClear());
    look["recorder.minimizeAppOnStart"] = Text(recorder.MinimizeAppOnStart());
    look["recorder.restoreAppOnStop"] = Text(recorder.RestoreAppOnStop());
    look["recorder.overlayDrawing"] = Text(recorder.OvelayDrawing());
    look["recorder.effectToOverlayDraw"] = Text(recorder.EffectToOvelayDraw());
    look["recorder.recordAllMonitors"] = Text(recorder.RecordAllMonitors());
    look["recorder.currentMonitor"] = Text(recorder.CurrentMonitor());
    look["recorder.videoPriority"] = Text(static_cast<int>(recorder.VideoPriority()));
    look["recorder.recordType"] = Text(static_cast<int>(recorder.RecordType()));
    look["recorder.colours"] = Text(static_cast<int>(recorder.Colors()));
    look["recorder.updateRate"] = Text(recorder.UpdateRate());
    const TCaptureTimer timer = recorder.CaptureTimer();
    // Switch and times share one entry without leading zeros, so a limit of 1 hour, 5 minutes and
    // 30 seconds that is on reads "true 1:5:30".
    look["recorder.timer"] = Text(timer.TimerOn) + " " + Text(timer.Hour) + ":" + Text(timer.Min) +
                             ":" + Text(timer.Sec);
    // The time stamp setting is read by making the recorder's own OnTimeStampWanted call with the
    // recorder as its argument, so the answer is the one the recorder would get.
    look["recorder.timeStamp"] = Text(recorder.OnTimeStampWanted(&recorder));
    look["recorder.playbackFps"] = Text(recorder.PlayBack_FPS());
    look["recorder.recordMspf"] = Text(recorder.Record_MSPF());
    look["recorder.compressor"] = Text(recorder.SelectedCompressor());
    look["recorder.quality"] = Text(recorder.CompressionQuality());
    look["recorder.keyFrames"] = Text(recorder.KeyFramesEvery());
    look["recorder.audioRecord"] = Text(recorder.UseAudioRecord());
    look["recorder.audioFormat"] = Text(recorder.AudioFormatIndex());
    look["recorder.secondAudioInput"] = recorder.SecondAudioInput();
    look["recorder.audioTracksSeparate"] = Text(recorder.AudioTracksSeparate());
    // All effect switches are compared as one number. A failure under this name shows two bit sets
    // and leaves it to the reader to find the effect that differs.
    look["recorder.effects"] = Text(recorder.UseFilters().Bits());
    // One snapshot serves all the filter values and the rotation, so they belong to the same
    // moment.
    const TFilterValueSet values = recorder.FilterValues().Snapshot();
    const std::pair<const char*, int> filterValues[] = {
        {"colorNoise", values.ValueColorNoise}, {"monoNoise", values.ValueMonoNoise},
        {"posterize", values.ValuePosterize},   {"red", values.ValueRedColor},
        {"green", values.ValueGreenColor},      {"blue", values.ValueBlueColor},
        {"saturation", values.ValueSaturation}, {"darkness", values.ValueDarkness},
        {"brightness", values.ValueBrightness}, {"contrast", values.ValueContrast},
    };
    for (const auto& [name, value] : filterValues)
        look[std::string("recorder.") + name] = Text(value);
    look["recorder.rotation"] = Text(static_cast<int>(values.TypeScreenRotate));
    return look;
}

// With equal sizes, finding every expected name in the actual look proves that both hold the same
// names; at() throws if one is absent. The values are checked with EXPECT, so one run reports
// every setting that differs, each by name. The size check leaves only this helper when it fails,
// and the calling test goes on.
void ExpectSameLook(const TLook& expected, const TLook& actual) {
    ASSERT_EQ(expected.size(), actual.size());
    for (const auto& [name, value] : expected)
        EXPECT_EQ(actual.at(name), value) << name;
}

// Picks an item with the arrow keys, as a user does.
void ChooseItem(QComboBox* list, int item) {
    // The step count is bounded by the length of the list, so a list that does not react to the
    // keys ends the loop instead of hanging the test. From item 0 to item 5 this presses Down five
    // times.
    for (int step = 0; step <= list->count() && list->currentIndex() < item; ++step)
        QTest::keyClick(list, Qt::Key_Down);
    // Runs only when the list stood past the wanted item to begin with, or when a Down key jumped
    // over it.
    for (int step = 0; step <= list->count() && list->currentIndex() > item; ++step)
        QTest::keyClick(list, Qt::Key_Up);
    // A failure here returns from this helper only. The caller carries on with the list at the
    // wrong item, so later mismatches can follow from this one.
    ASSERT_EQ(list->currentIndex(), item);
}

// Sets every setting of the window and of its dialogs away from its start value, but the
// monitor (the test display has one), as a user does; the colour mode is chosen before the
// colour depth, which decides the recorder's colours.
void ChangeEverySetting(TfrmMain& form, const QString& storage) {
    // Call this only on a window that holds its start values: the switches are clicked, which
    // toggles them, so a second call on a changed window would put them back to where they began.
    form.regionType->SetItemIndex(3);
    form.areaTop->setText("40");
    form.areaLeft->setText("30");
    form.areaWidth->setText("320");
    form.areaHeight->setText("200");
    for (QCheckBox* box :
         {form.recordCursor, form.drawAreaFrame, form.drawCrossLines, form.minimizeOnStart,
          form.restoreOnStop, form.overlayDrawing, form.effectsOnOverlay, form.recordAllMonitors})
        box->click();
    ChooseItem(form.videoPriority, 5);
    ChooseItem(form.recordType, 2);
    form.updateRate->setText("100");
    form.storageFolder->setText(storage);
    form.timeLimitHours->setText("1");
    form.timeLimitMinutes->setText("5");
    form.timeLimitSeconds->setText("30");
    form.timeLimitOn->click();
    form.timeStampOn->click();
    ChooseItem(form.colourMode, 1);
    ChooseItem(form.colourDepth, 1);
    ChooseItem(form.fileType, 2);

    TfrmOption& options = form.Options();
    // The options dialog is shown before its controls are used, and its OK button ends the
    // changes. The playback rate in between is a control of the main window, set after AutoMode
    // has been clicked.
    form.showAvOptions();
    options.AutoMode->click();
    form.playbackRate->setValue(25);
    options.TrackBarRecord->setValue(40);
    ChooseItem(options.VideoCompressor, 1);
    options.VideoQuality->setValue(7);
    options.EditKeyFrames->setText("120");
    options.ReplaySecondsBox->setValue(90);
    options.ReplayKeyEdit->setText("Ctrl+Shift+S");
    // The format list is enabled once the sound is switched off and on again.
    options.AudioRecord->click();
    // These two clicks cancel out and leave the sound on while the format, the second source and
    // the separate tracks are chosen. The third click further down leaves it off, so this switch
    // too ends away from its start value.
    options.AudioRecord->click();
    ChooseItem(options.AudioFormat, 5);
    // The first of the sound server's sources, when it has one.
    if (options.SecondSource->AlsoRecord->count() > 1)
        ChooseItem(options.SecondSource->AlsoRecord, 1);
    options.SecondSource->SeparateTracks->click();
    options.AudioRecord->click();
    options.OkButton->click();

    TfrmFilterEffects& effects = form.FilterEffects();
    // The effects dialog is driven without being shown and without an OK button; its controls are
    // expected to reach the recorder directly.
    for (QCheckBox* box :
         {effects.UseBrightnessEffect, effects.UseMonoNoiseEffect, effects.UsePosterizeEffect,
          effects.UseColorAdjustEffect, effects.UseScreenRotation, effects.CheckSepia,
          effects.CheckReverseColor})
        box->click();
    // Contrast, darkness and saturation get new values although no switch of theirs is clicked
    // above, so the values have to be kept apart from whether the effect is on.
    const std::pair<QSlider*, int> sliders[] = {
        {effects.BrightnessTrackBar, 100}, {effects.ContrastTrackBar, 50},
        {effects.DarknessTrackBar, 10},    {effects.SaturationTrackBar, 300},
        {effects.NoiseTrackBar, 40},       {effects.PosterizeTrackBar, 7},
        {effects.RedValueTrackBar, -20},   {effects.GreenValueTrackBar, 30},
        {effects.BlueValueTrackBar, -40},
    };
    for (const auto& [slider, value] : sliders)
        slider->setValue(value);
    effects.ScreenRotation->SetItemIndex(2);
}

// Opens the settings by the names that lead to vidmora/vidmora.conf in the user's configuration
// folder, apart from the window's own store object. QSettings cannot be copied, hence the pointer.
// Its destructor writes pending changes, so a caller that sets values must let the object go
// before the next start reads them.
std::unique_ptr<QSettings> OpenStore() {
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, "vidmora",
                                       "vidmora");
}

// The folder has to exist before its path is stored, since a stored folder that does not exist
// gives the start value at the next start. An existing folder is no error for mkpath, so the same
// path may be made twice.
QString MadeFolder(const QString& path) {
    QDir().mkpath(path);
    return path;
}

} // namespace

// Takes the look at the start, after the changes and after a restart; the last two must agree.
TEST(StoredSettings, ComeBackAtTheNextStart) {
    REQUIRE_DISPLAY();
    TMainWindowFixture fixture;
    TfrmMain& form = fixture.Form();
    const TLook start = Look(form);
    ChangeEverySetting(form, MadeFolder(fixture.Home() + "/clips/"));
    const TLook changed = Look(form);
    // The test display has one monitor: there is no other to choose; without a sound server
    // there is no source to record beside the microphone.
    std::set<std::string> unchangeable = {"window.currentMonitor", "recorder.currentMonitor"};
    // A single entry in the list means there is no source to pick, and ChangeEverySetting then
    // leaves the list alone.
    if (form.Options().SecondSource->AlsoRecord->count() < 2)
        unchangeable.insert("recorder.secondAudioInput");
    // A setting still at its start value would pass the comparison after the restart even if it
    // had never been stored. Each one must therefore differ first, and a new entry in Look needs a
    // matching change in ChangeEverySetting.
    for (const auto& [name, value] : start) {
        if (!unchangeable.count(name)) {
            EXPECT_NE(changed.at(name), value) << name << " was not changed";
        }
    }

    // Stored by an explicit call, because Restart does not store: the reset test relies on unsaved
    // changes being lost.
    form.Settings().Store();
    EXPECT_TRUE(QFileInfo(fixture.ConfigFolder() + "/vidmora/vidmora.conf").isFile());
    fixture.Restart();
    // The window is asked for again, because form was taken before the restart.
    ExpectSameLook(changed, Look(fixture.Form()));
}

TEST(StoredSettings, FirstStartGivesTheStartValues) {
    REQUIRE_DISPLAY();
    TMainWindowFixture fixture;
    const TLook start = Look(fixture.Form());
    fixture.Restart();
    ExpectSameLook(start, Look(fixture.Form()));
    // Neither a start nor a restart writes the settings file on its own, so its absence shows that
    // the equal looks came from the start values and not from stored ones.
    EXPECT_FALSE(QFileInfo::exists(fixture.ConfigFolder() + "/vidmora/vidmora.conf"));
}

TEST(StoredSettings, ResetGivesTheStartValuesAndForgetsTheStoredOnes) {
    REQUIRE_DISPLAY();
    TMainWindowFixture fixture;
    TfrmMain& form = fixture.Form();
    const TLook start = Look(form);
    const QList<QAction*> fileItems = form.menuBar()->actions().at(0)->menu()->actions();
    // An ASSERT, because the items are then taken by position and at(3) needs four of them.
    ASSERT_EQ(fileItems.size(), 4);
    EXPECT_EQ(fileItems.at(0)->text(), "Minimize to Tray");
    EXPECT_EQ(fileItems.at(1), form.resetSettings);
    EXPECT_EQ(form.resetSettings->text(), "Reset Settings");
    EXPECT_TRUE(fileItems.at(2)->isSeparator());
    EXPECT_EQ(fileItems.at(3), form.quitProgram);
    EXPECT_EQ(form.quitProgram->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));

    ChangeEverySetting(form, MadeFolder(fixture.Home() + "/clips/"));
    const TLook changed = Look(form);
    form.Settings().Store();
    // There must be something stored, or the empty store expected after the reset would prove
    // nothing.
    ASSERT_FALSE(OpenStore()->allKeys().isEmpty());
    // It asks first: No leaves everything as it is.
    TMessageBoxAnswerer boxes;
    // The answer is set before trigger(), which runs the reset and its question before it returns;
    // the text can be checked right after it.
    boxes.Answer = QMessageBox::No;
    form.resetSettings->trigger();
    EXPECT_EQ(boxes.Texts(), QStringList{TSettingsStore::ResetQuestion});
    ExpectSameLook(changed, Look(form));
    EXPECT_FALSE(OpenStore()->allKeys().isEmpty());
    boxes.Answer = QMessageBox::Yes;
    form.resetSettings->trigger();
    // The start values are back in the same window, without a restart, and the store has lost all
    // its keys.
    ExpectSameLook(start, Look(form));
    EXPECT_TRUE(OpenStore()->allKeys().isEmpty());

    // Changed again and not stored: the next start gives the start values.
    ChangeEverySetting(form, MadeFolder(fixture.Home() + "/clips/"));
    fixture.Restart();
    ExpectSameLook(start, Look(fixture.Form()));
}

// The refusal has two layers, both checked: the menu item is disabled while a recording runs, and
// Reset() itself returns false when called past the menu.
TEST(StoredSettings, ResetIsRefusedWhileARecordingRuns) {
    REQUIRE_DISPLAY();
    TMainWindowFixture fixture;
    TfrmMain& form = fixture.Form();
    TMessageBoxAnswerer boxes;
    QMenu* fileMenu = form.menuBar()->actions().at(0)->menu();
    // The item is looked at with the menu open, as a user would see it. popup() returns at once,
    // where exec() would wait for a choice; the events are then processed so that the opening
    // takes effect before the state is read.
    const auto itemEnabledAsTheMenuOpens = [&] {
        fileMenu->popup(form.mapToGlobal(QPoint(0, 0)));
        QApplication::processEvents();
        const bool enabled = form.resetSettings->isEnabled();
        fileMenu->hide();
        return enabled;
    };
    form.recordType->setCurrentIndex(0);
    // The recording runs without sound, so the test does not depend on a sound device.
    form.Orvane().SetUseAudioRecord(false);
    form.storageFolder->setText(MadeFolder(fixture.Home() + "/clips/"));
    // 100 differs from the start value of 250, so a reset that went through would be visible in
    // the box and in the recorder.
    form.updateRate->setText("100");

    form.startRecordingClicked();
    // The recording does not have to be running when the click returns, so the checks below wait
    // for it; made too early, they could find the reset still allowed.
    ASSERT_TRUE(WaitUntil([&] { return form.Orvane().Recording(); }));
    EXPECT_FALSE(itemEnabledAsTheMenuOpens());
    EXPECT_FALSE(form.Settings().Reset());
    EXPECT_EQ(form.updateRate->text(), "100");
    EXPECT_EQ(form.Orvane().UpdateRate(), 100);

    form.stopRecordingClicked();
    // Waits for the recorder's thread to end, not merely for the recording to stop, before the
    // reset is expected to be allowed again.
    ASSERT_TRUE(WaitUntil([&] { return !form.Orvane().ThreadRunning(); }, 30000));
    EXPECT_TRUE(itemEnabledAsTheMenuOpens());
    form.resetSettings->trigger();
    EXPECT_EQ(form.updateRate->text(), "250");
    EXPECT_EQ(form.Orvane().UpdateRate(), 250);
}

// The colour mode and the colour depth both set the recorder's one colour value, and the later
// choice wins. With both lists at item 1, depth last gives pf24bit and mode last gives pf16bit.
// The list positions are the same in both cases, so they cannot tell which came last, and the
// colours must be restored as a value of their own.
TEST(StoredSettings, ColoursComeFromTheListChosenLast) {
    REQUIRE_DISPLAY();
    struct TCase {
        bool DepthLast;
        TPixelFormat Colours;
    };
    for (const TCase& test : {TCase{true, pf24bit}, TCase{false, pf16bit}}) {
        // Each case has its own fixture, so the second does not begin with the lists as the first
        // left them.
        TMainWindowFixture fixture;
        TfrmMain& form = fixture.Form();
        if (test.DepthLast) ChooseItem(form.colourMode, 1);
        ChooseItem(form.colourDepth, 1);
        if (!test.DepthLast) ChooseItem(form.colourMode, 1);
        // Checked before storing, so that a failure after the restart is known to come from
        // storing or reading.
        ASSERT_EQ(form.Orvane().Colors(), test.Colours);
        form.Settings().Store();
        fixture.Restart();
        EXPECT_EQ(fixture.Form().Orvane().Colors(), test.Colours) << test.DepthLast;
        EXPECT_EQ(fixture.Form().colourMode->currentIndex(), 1);
        EXPECT_EQ(fixture.Form().colourDepth->currentIndex(), 1);
    }
}

TEST(StoredSettings, NumbersAreBoundAsWhenTyped) {
    REQUIRE_DISPLAY();
    TMainWindowFixture fixture;
    {
        // The block ends the store object before the restart, so the values are written out by the
        // time the window reads them.
        const auto store = OpenStore();
        store->setValue("Window/RegionType", 3);
        store->setValue("Window/AreaWidth", 5000);
        store->setValue("Window/UpdateRate", 9999);
        store->setValue("Window/TimeLimitHours", 300);
    }
    fixture.Restart();
    TfrmMain& form = fixture.Form();
    // The expected width is taken from the monitor, so the test fits any display narrower than the
    // stored 5000.
    const TRect monitor = Monitors().at(0);
    EXPECT_EQ(form.areaWidth->text(), QString::number(monitor.Width));
    EXPECT_EQ(form.Orvane().ScreenArea().ScreenWidth(), monitor.Width);
    // Too large a rate is brought down to the limit, 9999 to 500, in the box and in the recorder
    // alike; it is not replaced by the start value of 250.
    EXPECT_EQ(form.updateRate->text(), "500");
    EXPECT_EQ(form.Orvane().UpdateRate(), 500);
    // As typed: the recorder keeps the low eight bits of the hours.
    EXPECT_EQ(form.timeLimitHours->text(), "300");
    // 300 - 256 = 44, while the box goes on showing 300.
    EXPECT_EQ(form.Orvane().CaptureTimer().Hour, 44);
}

TEST(StoredSettings, ValuesOfTheWrongTypeOrOutOfRangeGiveTheStartValues) {
    REQUIRE_DISPLAY();
    TMainWindowFixture fixture;
    const TLook start = Look(fixture.Form());
    // One stored key with two bad values, used in separate rounds.
    struct TBadValue {
        QString Key;
        // A value that cannot be read as the setting's type. For text settings this is a list of
        // strings, since any single string would be of the right type.
        QVariant WrongType;
        // A value of a readable type that the setting does not accept: an item past the end, such
        // as monitor 1 on a display whose one monitor is 0, a name that is not known, or
        // 99999999999, which is more than a 32-bit number holds.
        QVariant OutOfRange;
    };
    std::vector<TBadValue> cases = {
        {"Window/RegionType", "full", 5},
        {"Window/AreaTop", "4x", -5},
        {"Window/AreaLeft", "", -1},
        {"Window/AreaWidth", 1.5, "99999999999"},
        {"Window/AreaHeight", QStringList{"1", "2"}, -300},
        {"Window/UpdateRate", "fast", -1},
        {"Window/TimeLimitHours", "true", -1},
        {"Window/TimeLimitMinutes", "10 min", -10},
        {"Window/TimeLimitSeconds", "0x10", -2},
        {"Window/CurrentMonitor", "first", 1},
        {"Window/VideoPriority", "high", 7},
        {"Window/RecordType", "raw", -1},
        {"Window/FileType", "mp4", 99},
        {"Window/ColourMode", "24 bit", 4},
        {"Window/ColourDepth", "deep", 2},
        {"Window/Colours", "many", -1},
        {"Window/StorageFolder", QStringList{"/tmp/", "/"}, "/nonexistent/folder/"},
        {"Window/PlaybackRate", "max", 6},
        // Only told: the settings themselves say which preset they match.
        {"Window/Preset", QStringList{"a", "b"}, "No such preset"},
        {"Options/Compressor", QStringList{"a", "b"}, "No such codec"},
        {"Options/Quality", "best", 11},
        {"Options/AudioFormat", "pcm", 20},
        {"Options/AlsoRecord", QStringList{"mic", "mic48"}, "no such source"},
        {"Options/KeyFramesEvery", "often", "99999999999"},
        {"Options/RecordInterval", "slow", 1001},
        {"Options/ReplaySeconds", "long", 0},
        {"Options/ReplayKey", QStringList{"Alt+F9", "Alt+F8"}, "Hyper+Nothing"},
        {"Effects/Brightness", "bright", 256},
        {"Effects/Contrast", "x", -256},
        {"Effects/Darkness", "x", 256},
        {"Effects/Saturation", "x", 2551},
        {"Effects/Noise", "x", -1},
        {"Effects/Posterize", "x", 0},
        {"Effects/Red", "x", 256},
        {"Effects/Green", "x", -256},
        {"Effects/Blue", "x", 300},
        {"Effects/Rotation", "left", 5},
    };
    // Switches: only true and false are switches.
    for (const char* key : {"Window/RecordCursor",     "Window/DrawAreaFrame",
                            "Window/DrawCrossLines",   "Window/MinimizeOnStart",
                            "Window/RestoreOnStop",    "Window/OverlayDrawing",
                            "Window/EffectsOnOverlay", "Window/RecordAllMonitors",
                            "Window/TimeLimitOn",      "Window/TimeStampOn",
                            "Options/AutoMode",        "Options/AudioRecord",
                            "Effects/UseBrightness",   "Effects/UseContrast",
                            "Effects/UseDarkness",     "Effects/UseSaturation",
                            "Effects/UseColorNoise",   "Effects/UseMonoNoise",
                            "Effects/UsePosterize",    "Effects/UseColorAdjust",
                            "Effects/UseRotation",     "Effects/GrayScale",
                            "Effects/Sepia",           "Effects/ReverseColor"})
        cases.push_back({key, "yes", 1});
    cases.push_back({"Options/SeparateTracks", "yes", 1});

    // Every stored setting has its cases.
    fixture.Form().Settings().Store();
    // The check goes one way: a key that Store writes without a case in the table fails by name,
    // so a new setting needs its bad values added above. A case whose key is not stored is not
    // reported.
    std::set<QString> covered;
    for (const TBadValue& bad : cases)
        covered.insert(bad.Key);
    for (const QString& key : OpenStore()->allKeys())
        EXPECT_TRUE(covered.count(key)) << key.toStdString();

    // Each round stores all the bad values of one kind together and starts once. The store is
    // cleared first, so nothing from Store() or from the round before remains.
    for (const bool wrongType : {true, false}) {
        {
            const auto store = OpenStore();
            store->clear();
            for (const TBadValue& bad : cases)
                store->setValue(bad.Key, wrongType ? bad.WrongType : bad.OutOfRange);
        }
        // Made before the restart, so that a message box opened during the start is answered and
        // noted. None is expected: bad values are passed over without telling the user.
        TMessageBoxAnswerer boxes;
        fixture.Restart();
        ExpectSameLook(start, Look(fixture.Form()));
        EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join(" | ").toStdString();
    }
}
