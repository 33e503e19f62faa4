// SPDX-License-Identifier: GPL-3.0-or-later
// Recording from the main window and from the tray menu, saving with Cancel, and closing
// into the tray, on the test display with a tray host.
#include "app/about_form.h"
#include "app/help_window.h"
#include "app/radio_group.h"
#include "app_fixture.h"
#include "audio/wave_format.h"
#include "engine/demo_overlay.h"
#include "media_tools.h"
#include "own_trash.h"
#include "pipe_microphone.h"
#include "test_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTextBrowser>
#include <functional>
#include <gtest/gtest.h>

using namespace vidmora;

namespace {

// The controls of the recording commands, as one comparable text.
std::string CommandStates(TfrmMain& form) {
    // "select" reads on only when all four entries, two in the menu and two in the tray, are
    // enabled. A single disabled one turns it off, so "off" does not say that all of them are.
    const auto on = [](bool enabled) { return enabled ? "on" : "off"; };
    return std::string("start ") + on(form.startRecording->isEnabled()) + ", stop " +
           on(form.stopRecording->isEnabled()) + ", pause " +
           form.pauseOrResume->text().toStdString() + " " + on(form.pauseOrResume->isEnabled()) +
           ", select " +
           on(form.menuRecordArea->isEnabled() && form.menuRecordScreen->isEnabled() &&
              form.trayRecordArea->isEnabled() && form.trayRecordScreen->isEnabled()) +
           ", stop record " + on(form.menuStopRecording->isEnabled()) + ", tray stop " +
           on(form.trayStopRecording->isEnabled());
}

// Uncompressed recordings: no codec question comes up.
// The test's microphone gives nothing, and a recording would say so: these recordings are
// about the window, without sound.
void RecordWithoutSound(TfrmMain& form) {
    form.Orvane().SetUseAudioRecord(false);
}

void RecordUncompressed(TfrmMain& form) {
    // The slot is called directly to carry the list's choice to the recorder, and the assert below
    // proves that it arrived there.
    form.recordType->setCurrentIndex(0);
    form.regionTypeClicked();
    ASSERT_EQ(form.Orvane().RecordType(), NoCompress);
    RecordWithoutSound(form);
}

// Makes Folder and points the storage box at it.
QString StoreIn(TfrmMain& form, const QString& folder) {
    // The folder comes back unchanged, with its trailing "/". ExpectCaptureName needs that slash,
    // because it puts "Capture" directly behind the folder.
    QDir().mkpath(folder);
    form.storageFolder->setText(folder);
    return folder;
}

bool WaitForStart(TfrmMain& form) {
    return WaitUntil([&] { return form.stopRecording->isEnabled(); });
}

// The thread's end alone is not enough: the tests go on to read buttons and labels, which the
// window sets back on its own side.
bool WaitForRunEnd(TfrmMain& form) {
    return WaitUntil(
        [&] { return !form.Orvane().ThreadRunning() && form.startRecording->isEnabled(); }, 30000);
}

void ExpectCaptureName(const std::string& file, const QString& folder, const QDateTime& before) {
    // The pattern has no anchors; the length comparison below makes it cover the whole name
    // instead. It compares characters with bytes, so the path has to be plain ASCII.
    const QRegularExpression pattern(QRegularExpression::escape(folder) +
                                     R"(Capture(\d{4}-\d\d-\d\d-\d\d-\d\d-\d\d)\.avi)");
    const QRegularExpressionMatch match = pattern.match(QString::fromStdString(file));
    ASSERT_TRUE(match.hasMatch() && match.capturedLength() == static_cast<int>(file.size()))
        << file;
    const QDateTime start = QDateTime::fromString(match.captured(1), "yyyy-MM-dd-hh-mm-ss");
    // The name holds whole seconds only, so the parsed start can lie up to a second before the
    // moment noted by the test: noted at 5.9 s, the name says 5 s. The next check therefore allows
    // -1.
    EXPECT_GE(start.secsTo(QDateTime::currentDateTime()), 0);
    EXPECT_GE(before.secsTo(start), -1);
}

} // namespace

TEST(MainWindowCommands, StartPauseResumeStopFromTheWindow) {
    REQUIRE_DISPLAY();
    TMainWindowFixture fixture;
    TfrmMain& form = fixture.Form();
    TMessageBoxAnswerer boxes;
    RecordUncompressed(form);
    const QString folder = StoreIn(form, fixture.Home() + "/clips/");
    EXPECT_EQ(CommandStates(form),
              "start on, stop off, pause Pause off, select on, stop record on, tray stop off");

    const QDateTime before = QDateTime::currentDateTime();
    form.startRecordingClicked();
    // The tray's stop entry is on as soon as the click returns, while the window's stop button is
    // waited for below.
    EXPECT_EQ(form.trayStopRecording->isEnabled(), true);
    ExpectCaptureName(form.FLastFile, folder, before);
    ASSERT_TRUE(WaitForStart(form));
    EXPECT_EQ(CommandStates(form),
              "start off, stop on, pause Pause on, select off, stop record on, tray stop on");
    EXPECT_FALSE(form.regionType->isEnabled());
    EXPECT_FALSE(form.storageFolder->isEnabled());

    // The click's effect is awaited through the button's text, and only then is the recorder asked
    // for its state.
    QTest::mouseClick(form.pauseOrResume, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return form.pauseOrResume->text() == "Resume"; }));
    EXPECT_TRUE(form.Orvane().Paused());
    EXPECT_EQ(CommandStates(form),
              "start off, stop on, pause Resume on, select off, stop record on, tray stop on");
    QTest::mouseClick(form.pauseOrResume, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return form.pauseOrResume->text() == "Pause"; }));
    EXPECT_FALSE(form.Orvane().Paused());

    // The tray's elapsed time follows the recording.
    ASSERT_TRUE(
        WaitUntil([&] { return form.Orvane().ElapsedTimeText().rfind("0 : 0 : 1", 0) == 0; }));
    // The slot is called directly, so the check does not depend on when the window next refreshes
    // the entry. Only the hours, minutes and the frame of dashes are compared, since the seconds
    // run on.
    form.showElapsedTimeInTray();
    EXPECT_TRUE(form.trayElapsedTime->text().startsWith("- - - 0 : 0 : "))
        << form.trayElapsedTime->text().toStdString();
    EXPECT_TRUE(form.trayElapsedTime->text().endsWith("- - - "));

    QTest::mouseClick(form.stopRecording, Qt::LeftButton);
    // The box has already been shown when the click returns, before the run is known to have
    // ended. The same list is compared again after the run, which proves that a successful save
    // adds no box.
    EXPECT_EQ(boxes.Texts(), QStringList{"Recording stopped"});
    EXPECT_EQ(boxes.Shown().at(0).Caption, "Vidmora Screen");
    ASSERT_TRUE(WaitForRunEnd(form));
    // The menu's "stop record" entry read on before the first recording and reads off after a
    // finished one; both states are pinned by this test.
    EXPECT_EQ(CommandStates(form),
              "start on, stop off, pause Pause off, select on, stop record off, tray stop off");
    EXPECT_TRUE(form.regionType->isEnabled());
    EXPECT_TRUE(form.Orvane().SaveSucceeded());
    EXPECT_EQ(boxes.Texts(), QStringList{"Recording stopped"});
    form.showElapsedTimeInTray();
    EXPECT_EQ(form.trayElapsedTime->text(), "- - - - - - - - - -");

    const auto probe = ProbeStream(form.FLastFile, "v");
    EXPECT_EQ(probe.at("codec_name"), "rawvideo");
    // With the playback rate left alone the stream has one frame a second, so a recording this
    // short is only asked for a single frame.
    EXPECT_EQ(probe.at("r_frame_rate"), "1/1");
    EXPECT_GE(std::stoi(probe.at("nb_frames")), 1);
    EXPECT_NE(form.capturedFramesLabel->text(), "-");
}

TEST(MainWindowCommands, TrayMenuRecordsTheScreenAndStops) {
    REQUIRE_DISPLAY();
    TMainWindowFixture fixture;
    TfrmMain& form = fixture.Form();
    TMessageBoxAnswerer boxes;
    // With the settings of the start: compressed on the fly with the first compressor.
    ASSERT_EQ(form.Orvane().RecordType(), CompressOnFly);
    RecordWithoutSound(form);
    // The group starts on item 3, so finding item 4 after the trigger shows that the tray entry
    // itself changed the region.
    form.regionType->SetItemIndex(3);
    // Without a trailing "/" the last element names no folder: it is dropped.
    const QString folder = fixture.Home() + "/tray/";
    QDir().mkpath(folder);
    form.storageFolder->setText(folder + "Videos");

    const QDateTime before = QDateTime::currentDateTime();
    form.trayRecordScreen->trigger();
    ASSERT_EQ(boxes.Texts(), QStringList{"You are now recording the left screen.  Right click the "
                                         "icon in the taskbar to stop."});
    EXPECT_EQ(form.regionType->ItemIndex(), 4);
    ExpectCaptureName(form.FLastFile, folder, before);
    EXPECT_TRUE(form.trayStopRecording->isEnabled());
    EXPECT_FALSE(form.trayRecordArea->isEnabled());
    ASSERT_TRUE(WaitForStart(form));
    EXPECT_EQ(form.Orvane().ScreenArea().ScreenRegion(), FullScreen);
    // The wait serves events while the recording runs on for more than a second.
    QTest::qWait(1200);

    form.trayStopRecording->trigger();
    EXPECT_EQ(boxes.Texts().last(), "Recording stopped");
    // The tray entries change over as soon as the trigger returns; the end of the run is waited
    // for only afterwards.
    EXPECT_FALSE(form.trayStopRecording->isEnabled());
    EXPECT_TRUE(form.trayRecordArea->isEnabled());
    ASSERT_TRUE(WaitForRunEnd(form));
    EXPECT_TRUE(QFileInfo(QString::fromStdString(form.FLastFile)).isFile());
    EXPECT_EQ(ProbeStream(form.FLastFile, "v").at("codec_name"), "h264");
    // Two boxes in all: the one at the start and the one at the stop. Saving must add none.
    EXPECT_EQ(boxes.Texts().size(), 2) << boxes.Texts().join(" | ").toStdString();

    // The tray opens the last recording, and shows the window again.
    EXPECT_TRUE(form.trayOpenLastRecording->isEnabled());
    // Closing only hides the window; the form lives on, and the tray entry below brings the same
    // one back.
    form.close();
    EXPECT_FALSE(form.isVisible());
    form.trayShowWindow->trigger();
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.MainWindowHidden());
}

TEST(MainWindowCommands, RecorderQuestionsAndErrorsComeAsMessageBoxes) {
    REQUIRE_DISPLAY();
    TMainWindowFixture fixture;
    TfrmMain& form = fixture.Form();
    TMessageBoxAnswerer boxes;
    // Every box of this test gets this answer. Refusing the fallback is what leads to the second
    // box, "User aborted!".
    boxes.Answer = QMessageBox::No;
    // A compressor the list does not hold: the recording thread asks whether to fall back.
    form.Orvane().SetSelectedCompressor(99);
    form.startRecordingClicked();
    ASSERT_TRUE(WaitUntil([&] { return boxes.Shown().size() >= 2; }, 10000));
    ASSERT_TRUE(WaitForRunEnd(form));
    // The wait above ends at two boxes or more. Only after the end of the run can exactly two be
    // demanded, and the indexes below rely on it.
    ASSERT_EQ(boxes.Shown().size(), 2u) << boxes.Texts().join(" | ").toStdString();
    EXPECT_EQ(boxes.Shown()[0].Caption, "Notice");
    EXPECT_EQ(boxes.Shown()[0].Text,
              "Error: Not recording AVI file using current compressor.\r\nUse default compressor?");
    EXPECT_EQ(boxes.Shown()[1].Caption, "Error");
    EXPECT_EQ(boxes.Shown()[1].Text, "User aborted!");
    EXPECT_FALSE(QFileInfo(QString::fromStdString(form.FLastFile)).exists());
    // The run is over: the menus offer a new start.
    EXPECT_EQ(CommandStates(form),
              "start on, stop off, pause Pause off, select on, stop record off, tray stop off");
}

// The notice of a time limit is shown while the run ends and saves on its own time: held
// open until the run is over, it keeps neither the picture nor the sound going.
TEST(MainWindowCommands, TimeLimitEndsTheRecordingWithTheNotice) {
    REQUIRE_DISPLAY();
    REQUIRE_PULSE();
    // The server's state is put right before the window is made and once more below, after the
    // settings have been changed.
    RestoreServerState();
    constexpr std::uint32_t MicBytesPerSecond = 16000; // the pipe microphone: 8000 Hz, mono
    TPipeMicrophone mic{"VIDMORA_MIC_FIFO", MicBytesPerSecond};
    TMainWindowFixture fixture;
    TfrmMain& form = fixture.Form();
    TMessageBoxAnswerer boxes;
    RecordUncompressed(form);
    form.playbackRate->setValue(10);
    form.Orvane().SetUseAudioRecord(true);
    // The recorder takes an index that counts from zero, one less than the format's constant.
    form.Orvane().SetAudioFormatIndex(Mono16bit8000Hz - 1);
    RestoreServerState(); // the rate slider set the microphone's volume to the dialog's
    // Both boxes are filled, because the limit is made up of minutes and seconds. The assert below
    // checks that the seconds reached the recorder as a number.
    form.timeLimitMinutes->setText("0");
    form.timeLimitSeconds->setText("2");
    ASSERT_EQ(form.Orvane().CaptureTimer().Sec, 2);
    // The notice is held open until the run is over, ten seconds at most.
    bool runEndedWhileShown = false;
    QElapsedTimer shownFor;
    // The clock starts when the box appears, not when the recording does. If the run had not ended
    // within the ten seconds, the box would be answered all the same and the flag would stay
    // false, so the test fails instead of hanging.
    boxes.OnShown = [&](QMessageBox&) { shownFor.start(); };
    boxes.AnswerWhen = [&] {
        runEndedWhileShown = !form.Orvane().ThreadRunning();
        return runEndedWhileShown || shownFor.elapsed() > 10000;
    };

    form.startRecordingClicked();
    ASSERT_TRUE(WaitForStart(form));
    // The samples are fed only once a record stream is open, so that there is a reader for them.
    ASSERT_TRUE(WaitUntil([] { return WaitForRecordStreams(1, 10); }, 10000));
    // Five seconds of samples are more than the two-second limit. The sound cannot run out early,
    // so its length in the file shows when the recording stopped it.
    mic.Feed(KnownSamples(MicBytesPerSecond, 5.0));
    ASSERT_TRUE(WaitUntil([&] { return !boxes.Shown().empty(); }, 10000));
    EXPECT_EQ(boxes.Texts(), QStringList{"Recording stopped"});
    EXPECT_TRUE(runEndedWhileShown);
    ASSERT_TRUE(WaitForRunEnd(form));
    EXPECT_TRUE(form.Orvane().SaveSucceeded());
    EXPECT_FALSE(form.trayStopRecording->isEnabled());
    EXPECT_TRUE(form.trayRecordScreen->isEnabled());
    const auto video = ProbeStream(form.FLastFile, "v");
    const auto sound = ProbeStream(form.FLastFile, "a", TAllowedMessage::ChannelLayoutGuess);
    const std::string rate = video.at("r_frame_rate");
    // The rate is a fraction such as "5/1". Reading a number from the whole text stops at the
    // slash and gives 5, the rest gives 1, and 1 / 5 is 0.2 s a frame. A limit of 2 s then means
    // 10 frames, and 8 to 12 pass.
    const double frameSeconds = std::stod(rate.substr(rate.find('/') + 1)) / std::stod(rate);
    const int frames = std::stoi(video.at("nb_frames"));
    const double videoSeconds = frames * frameSeconds;
    // A frame grabbed late under load may place the last one a position further on.
    EXPECT_LE(std::abs(frames - static_cast<int>(std::lround(2.0 / frameSeconds))), 2)
        << videoSeconds << " s of video for a 2 s limit";
    // The sound's frames are single samples, 8000 a second: 16000 of them are 2.0 s. Sound and
    // picture may differ by one video frame at most.
    EXPECT_NEAR(std::stoi(sound.at("nb_frames")) / 8000.0, videoSeconds, frameSeconds);
}

TEST(MainWindowCommands, PreviewSwitchShowsItsStateAndImages) {
    REQUIRE_DISPLAY();
    TMainWindowFixture fixture;
    TfrmMain& form = fixture.Form();
    // With this region the typed width and height set the area, so the preview picture must have
    // exactly that size.
    form.regionType->SetItemIndex(3);
    form.areaWidth->setText("200");
    form.areaHeight->setText("120");
    form.previewOn->setChecked(true);
    EXPECT_TRUE(form.Orvane().Previewing());
    // Pictures arrive some time after the switch, so the first one is waited for. Switching off
    // needs no wait: the state, the label and the empty picture are checked at once.
    ASSERT_TRUE(WaitUntil([&] { return !form.previewImage->pixmap().isNull(); }, 5000));
    EXPECT_EQ(form.captureStateLabel->text(), "Preview... (Cancel=Esc)");
    EXPECT_EQ(form.previewImage->pixmap().size(), QSize(200, 120));
    form.previewOn->setChecked(false);
    EXPECT_FALSE(form.Orvane().Previewing());
    EXPECT_EQ(form.captureStateLabel->text(), "Preview Off...");
    EXPECT_TRUE(form.previewImage->pixmap().isNull());
}

TEST(MainWindowCommands, CancelDuringSavingAnswersFalseAndResetsTheStatusBar) {
    REQUIRE_DISPLAY();
    TMainWindowFixture fixture;
    TfrmMain& form = fixture.Form();
    TMessageBoxAnswerer boxes;
    RecordUncompressed(form);
    // Five frames a second give 200 ms a frame, so the three seconds recorded below leave about 15
    // frames to save, enough steps for a cancel in the middle.
    form.playbackRate->setValue(5);
    ASSERT_EQ(form.Orvane().Record_MSPF(), 200);

    // Watches the status bar during the save: a screenshot, then Cancel.
    QString firstStatus;
    // The value is also the mark that Cancel has not been pressed yet: -1 until then, and the
    // watcher does nothing more once it is 0 or above.
    int progressAtCancel = -1;
    QTimer watcher;
    // A timer with interval 0 fires whenever the event loop has served what was waiting, so it
    // sees the status bar between the steps of the save.
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (!form.cancelSaving->isEnabled() || progressAtCancel >= 0) return;
        // Cancel is pressed at 40 or later, so the save is well under way. If the progress were
        // never seen there, the value would stay -1 and the check for more than 0 would fail.
        if (form.savingProgress->value() < 40) return;
        // Text and progress are kept here, because the status bar is back in its idle state by the
        // time the checks run.
        firstStatus = form.statusLabel->text();
        progressAtCancel = form.savingProgress->value();
        TakeScreenshot("main_window_saving.png");
        QTest::mouseClick(form.cancelSaving, Qt::LeftButton);
    });
    watcher.start();

    form.startRecordingClicked();
    ASSERT_TRUE(WaitForStart(form));
    QTest::qWait(3000);
    form.stopRecordingClicked();
    ASSERT_TRUE(WaitForRunEnd(form));
    watcher.stop();

    EXPECT_EQ(firstStatus, "Saving Video...");
    EXPECT_GT(progressAtCancel, 0);
    EXPECT_LT(progressAtCancel, 100);
    EXPECT_FALSE(form.Orvane().SaveSucceeded());
    EXPECT_EQ(form.statusLabel->text(), "No Status");
    EXPECT_FALSE(form.statusLabel->isEnabled());
    EXPECT_FALSE(form.cancelSaving->isEnabled());
    EXPECT_EQ(form.savingProgress->value(), 0);
    // The request must be lowered again, or it would still stand when the next recording is saved.
    EXPECT_FALSE(form.FCancelRequested);
    // The recorder says where it kept what it could not save.
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_EQ(boxes.Shown().back().Caption, "Error");
}

// Esc (CancelCapture) puts the recording into the trash, and the status bar says so.
TEST(MainWindowCommands, CancelledRecordingGoesIntoTheTrashAndTheStatusBarSaysSo) {
    REQUIRE_DISPLAY();
    // The trash is made before the window and so is destroyed after it.
    const TOwnTrash trash;
    TMainWindowFixture fixture;
    TfrmMain& form = fixture.Form();
    TMessageBoxAnswerer boxes;
    RecordUncompressed(form);
    StoreIn(form, fixture.Home() + "/clips/");

    form.startRecordingClicked();
    ASSERT_TRUE(WaitForStart(form));
    // At the default of one frame a second this wait is longer than one frame, which the check for
    // at least one frame in the trash needs.
    QTest::qWait(1500);
    // The recorder's method is called directly, so the test does not depend on the Esc key
    // reaching it.
    form.Orvane().CancelCapture();
    ASSERT_TRUE(WaitForRunEnd(form));

    EXPECT_TRUE(WaitUntil(
        [&] { return form.statusLabel->text() == "Recording cancelled (moved to the trash)"; },
        5000))
        << form.statusLabel->text().toStdString();
    TakeScreenshot("window-cancelled.png");
    // A cancelled recording brings no box: the status bar alone tells of it. The list must also be
    // empty for the comparison at the end, which expects a single text.
    EXPECT_EQ(boxes.Texts(), QStringList{});
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(form.FLastFile)));
    const std::string name =
        QFileInfo(QString::fromStdString(form.FLastFile)).fileName().toStdString();
    // The recording keeps its name in the trash, and the trash remembers the full path it came
    // from.
    EXPECT_EQ(trash.OriginalPath(name), form.FLastFile);
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(trash.File(name))));
    EXPECT_GE(std::stoi(ProbeStream(trash.File(name), "v").at("nb_frames")), 1);
    // "Open Last AVI" says where it went.
    form.trayOpenLastRecording->trigger();
    EXPECT_EQ(boxes.Texts(), QStringList{"The last recording was cancelled and is in the trash: " +
                                         QString::fromStdString(trash.File(name))});
}

TEST(MainWindowCommands, StatusBarKeepsTheFirstTextOfARun) {
    REQUIRE_DISPLAY();
    TMainWindowFixture fixture;
    TfrmMain& form = fixture.Form();
    bool continueWork = false;
    // The flag goes in as false, so finding it true proves that the slot sets it itself.
    form.recorderSaving(10, "A", continueWork);
    EXPECT_TRUE(continueWork);
    // The second text of the same run is ignored, and only the progress moves on.
    form.recorderSaving(50, "B", continueWork);
    EXPECT_EQ(form.statusLabel->text(), "A");
    EXPECT_EQ(form.savingProgress->value(), 50);
    EXPECT_TRUE(form.cancelSaving->isEnabled());
    // Reaching 100 ends the run and resets the label. That is why the next call, with 3 and "C",
    // counts as a new run and its text is taken.
    form.recorderSaving(100, "B", continueWork);
    EXPECT_TRUE(continueWork);
    EXPECT_EQ(form.statusLabel->text(), "No Status");
    form.recorderSaving(3, "C", continueWork);
    EXPECT_EQ(form.statusLabel->text(), "C");
}

TEST(MainWindowCommands, CloseHidesToTheTrayAndTrayExitEnds) {
    REQUIRE_DISPLAY();
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable()) << "a tray host runs";
    TMainWindowFixture fixture;
    TfrmMain& form = fixture.Form();
    EXPECT_TRUE(form.trayIcon->isVisible());
    EXPECT_EQ(form.trayIcon->toolTip(), "Vidmora Screen 1");

    // The tray menu as the user sees it.
    form.showElapsedTimeInTray();
    // Unlike exec, popup returns at once, so the test can wait, take the picture and read the
    // entries while the menu is open.
    form.trayMenu->popup(QPoint(1500, 30));
    QTest::qWait(300);
    TakeScreenshot("tray_menu.png");
    QStringList items;
    for (QAction* action : form.trayMenu->actions())
        items << action->text();
    // The list pins texts and order. The two rows of dashes are entries with a text of their own:
    // the first shows the elapsed time, here idle, and the second differs from it by a space at
    // its end.
    EXPECT_EQ(items,
              (QStringList{"Select Area Left Screen", "Select Left Screen", "Select Window", "Stop",
                           "Pause", "Replay", "Save Replay", "- - - - - - - - - -", "Open Last AVI",
                           "Options", "Effects...", "Presets", "- - - - - - - - - - ", "Exit"}));
    form.trayMenu->hide();
    TakeScreenshot("main_window.png");

    form.close();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.MainWindowHidden());
    EXPECT_TRUE(form.trayIcon->isVisible());

    // "Options" shows it again; "Exit" ends the program whether the window is shown or not.
    form.trayShowWindow->trigger();
    EXPECT_TRUE(form.isVisible());
    // Leaving the program only works inside a running event loop, so the trigger is queued and
    // runs once exec has started. If it did not end the loop, the second timer would do so after
    // five seconds with 99, and the comparison with 0 would fail.
    QTimer::singleShot(0, [&] { form.trayExit->trigger(); });
    QTimer::singleShot(5000, [] { QApplication::exit(99); });
    EXPECT_EQ(QApplication::exec(), 0);
}

TEST(MainWindowCommands, StartupHintThenMinimised) {
    REQUIRE_DISPLAY();
    TMainWindowFixture fixture;
    TfrmMain& form = fixture.Form();
    TMessageBoxAnswerer boxes;
    // The test starts the timer itself. It must fire only once, which the check for an inactive
    // timer below confirms.
    form.startupHintTimer->start();
    ASSERT_TRUE(WaitUntil([&] { return !boxes.Shown().empty(); }, 3000));
    EXPECT_EQ(boxes.Texts(), QStringList{TfrmMain::StartupHint(true)});
    EXPECT_TRUE(TfrmMain::StartupHint(true).startsWith(
        "Use the Icon in your tray to Start/Stop the capture.\nAudio will use your default mic."));
    EXPECT_NE(TfrmMain::StartupHint(false), TfrmMain::StartupHint(true));
    EXPECT_FALSE(form.startupHintTimer->isActive());
    // The window is minimised only after the hint, so this is waited for once the box has been
    // seen.
    ASSERT_TRUE(WaitUntil([&] { return form.isMinimized(); }, 3000));
}

TEST(MainWindowCommands, AboutBoxAndHelpPages) {
    REQUIRE_DISPLAY();
    TMainWindowFixture fixture;
    TfrmMain& form = fixture.Form();
    EXPECT_EQ(TAboutForm::MakerLine(2027), "Copyright (c) 2027 the Vidmora Screen developers");
    form.showAbout();
    EXPECT_TRUE(form.AboutForm().isVisible());
    EXPECT_EQ(form.AboutForm().height(), 179);
    QTest::qWait(200);
    TakeScreenshot("about_box.png");
    // A click on the box itself closes it; no button has to be hit.
    QTest::mouseClick(&form.AboutForm(), Qt::LeftButton);
    EXPECT_FALSE(form.AboutForm().isVisible());

    form.openGuideTriggered();
    EXPECT_TRUE(form.HelpWindow().isVisible());
    EXPECT_TRUE(form.HelpWindow().Browser()->toPlainText().contains("Select Left Screen"));
    // Both pages open in the same help window, so the second text must have replaced or joined the
    // guide's in the same browser.
    form.openCommentPageTriggered();
    EXPECT_TRUE(form.HelpWindow().Browser()->toPlainText().contains("bug report"));
}

TEST(DemoOverlay, TitleVersionAndTransparentLogo) {
    QImage frame(400, 300, QImage::Format_RGB32);
    frame.fill(Qt::black);
    DrawDemoOverlay(frame, "5.2.3.0", LOGO_FILE);
    frame.save(SCREENSHOT_FOLDER "/demo_overlay.png");
    const QImage logo(LOGO_FILE);
    ASSERT_FALSE(logo.isNull());
    // The edges of a QRect count as inside, hence the <= in both loops. The frame is held by
    // reference, so a picture assigned to it later is the one that gets counted.
    const auto count = [&](QRect area, const std::function<bool(QRgb)>& wanted) {
        int found = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                found += wanted(frame.pixel(x, y));
        return found;
    };
    // Text edges are smoothed: the colour's own channel dominates.
    const auto lime = [](QRgb c) { return qGreen(c) > 160 && qRed(c) < 80 && qBlue(c) < 80; };
    const auto red = [](QRgb c) { return qRed(c) > 160 && qGreen(c) < 80 && qBlue(c) < 80; };
    const auto is = [](QRgb colour) { return [colour](QRgb c) { return c == colour; }; };
    // Title in lime below the centre, version in red below it, logo above.
    EXPECT_GT(count(QRect(140, 150, 120, 18), lime), 20);
    // No red in the title's strip shows that the two lines of text do not overlap.
    EXPECT_EQ(count(QRect(140, 150, 120, 18), red), 0);
    EXPECT_GT(count(QRect(140, 170, 120, 18), red), 10);
    const QRgb logoColour = logo.pixel(logo.width() / 2, logo.height() / 2);
    // The centre of the frame is (200, 150). The logo stands with its lower edge on that height,
    // so its middle pixel is half its height above, in the same column.
    EXPECT_EQ(frame.pixel(200, 150 - logo.height() / 2), logoColour);
    // The logo's background colour (its bottom-left pixel) is not drawn.
    EXPECT_EQ(count(QRect(200 - logo.width() / 2, 150 - logo.height(), logo.width(), logo.height()),
                    is(logo.pixel(0, logo.height() - 1))),
              0);

    // Without a logo the two texts still come.
    QImage plain(400, 300, QImage::Format_RGB32);
    plain.fill(Qt::black);
    DrawDemoOverlay(plain, "5.2.3.0", "/nonexistent/Logo.bmp");
    // The counting lambda looks at this variable, so the picture without a logo is put into it.
    frame = plain;
    EXPECT_GT(count(QRect(140, 150, 120, 18), lime), 20);
    // All 56000 pixels of the upper 140 rows must still be black: nothing is drawn in place of a
    // logo that cannot be read.
    EXPECT_EQ(count(QRect(0, 0, 400, 140), is(qRgb(0, 0, 0))), 400 * 140);
}

// A window that serves no events for a while costs the recording nothing: its statistics and
// preview pictures wait for it, the capture loop does not.
TEST(MainWindowCommands, AWindowThatIsBusyLeavesNoGapInTheRecording) {
    REQUIRE_DISPLAY();
    TMainWindowFixture fixture;
    TfrmMain& form = fixture.Form();
    TMessageBoxAnswerer boxes;
    RecordUncompressed(form);
    form.playbackRate->setValue(5); // the window's fastest: 5 frames a second
    ASSERT_EQ(form.Orvane().Record_MSPF(), 200);
    form.previewOn->setChecked(true);
    form.startRecordingClicked();
    ASSERT_TRUE(WaitForStart(form));
    QTest::qWait(500);
    // Unlike qWait, msleep serves no events, so the window's thread stands still while the
    // recorder's own thread runs on.
    QThread::msleep(3000); // the window serves nothing
    QTest::qWait(500);
    form.stopRecordingClicked();
    ASSERT_TRUE(WaitForRunEnd(form));
    EXPECT_TRUE(form.Orvane().SaveSucceeded());
    // 3 s stalled would be 15 positions.
    EXPECT_LE(form.Orvane().DroppedFrames(), 2);
    // Half a second, three seconds and half a second again are 4 s, or 20 frames at 200 ms each.
    // With the two dropped frames allowed above, 18 remain.
    EXPECT_GE(form.Orvane().CapturedFrames(), 18);
}
