// SPDX-License-Identifier: GPL-3.0-or-later
// What the window shows of a recording: the tray icon's mark, its tooltip and the status bar
// follow the recording; a saved recording is told by a desktop notice; Esc brings the menus
// back to idle; the window pick and the effects are in the menus.
#include "app/effects_dialog.h"
#include "app/main_window.h"
#include "app/option_dialog.h"
#include "app/radio_group.h"
#include "app/recording_state.h"
#include "app_fixture.h"
#include "media_tools.h"
#include "modal_script.h"
#include "synthetic_input.h"
#include "test_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTest>
#include <QUrl>
#include <X11/keysym.h>
#include <gtest/gtest.h>

using namespace vidmora;

namespace {

// A window that records uncompressed and without sound into Folder (below its home), with
// its boxes answered.
struct TRecordingWindow {
    explicit TRecordingWindow(const QString& folder) : Folder(Fixture.Home() + folder) {
        Form.recordType->setCurrentIndex(0);
        Form.regionTypeClicked();
        Form.Orvane().SetUseAudioRecord(false);
        QDir().mkpath(Folder);
        Form.storageFolder->setText(Folder);
    }
    TMainWindowFixture Fixture;
    TfrmMain& Form = Fixture.Form();
    TMessageBoxAnswerer Boxes;
    QString Folder;
};

bool WaitForRunEnd(TfrmMain& form) {
    return WaitUntil(
        [&] { return !form.Orvane().ThreadRunning() && form.startRecording->isEnabled(); }, 30000);
}

// The colour of the tray icon at the centre of its mark.
QColor MarkColour(const QIcon& icon) {
    const QImage image = icon.pixmap(64, 64).toImage();
    return image.pixelColor(image.width() * 3 / 4 - 2, image.height() * 3 / 4 - 2);
}

// The menu items as one comparable text.
std::string MenuStates(TfrmMain& form) {
    const auto on = [](bool enabled) { return enabled ? "on" : "off"; };
    return std::string("select ") +
           on(form.trayRecordArea->isEnabled() && form.trayRecordScreen->isEnabled() &&
              form.trayRecordWindow->isEnabled() && form.menuRecordArea->isEnabled()) +
           ", tray stop " + on(form.trayStopRecording->isEnabled()) + ", tray pause " +
           on(form.trayPauseOrResume->isEnabled());
}

// Qt's own notice next to the tray, where no notification service runs.
QWidget* ShownNotice() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && QString(widget->metaObject()->className()) == "QBalloonTip")
            return widget;
    return nullptr;
}

QString TextsOf(const QWidget& widget) {
    QStringList texts;
    for (const QLabel* label : widget.findChildren<QLabel*>())
        texts << label->text();
    return texts.join('\n');
}

// Catches what the window asks the desktop to open.
class TOpenedUrls : public QObject {
    Q_OBJECT
public:
    TOpenedUrls() { QDesktopServices::setUrlHandler("file", this, "Open"); }
    ~TOpenedUrls() override { QDesktopServices::unsetUrlHandler("file"); }
    QList<QUrl> Urls;
public slots:
    void Open(const QUrl& url) { Urls << url; }
};

} // namespace

TEST(WindowRecordingState, TrayAndStatusBarFollowTheRecordingAndTheSaveIsTold) {
    REQUIRE_DISPLAY();
    TRecordingWindow window("/state/");
    TfrmMain& form = window.Form;
    TOpenedUrls opened;
    const QColor idleMark = MarkColour(form.trayIcon->icon());
    EXPECT_EQ(form.trayIcon->toolTip(), "Vidmora Screen 1");

    form.startRecordingClicked();
    ASSERT_TRUE(WaitUntil([&] { return form.stopRecording->isEnabled(); }));
    ASSERT_TRUE(WaitUntil([&] { return form.Orvane().Elapsed().Seconds >= 1; }));
    form.showElapsedTimeInTray(); // the window's every-second tick
    const QString fileName = QFileInfo(QString::fromStdString(form.FLastFile)).fileName();
    EXPECT_TRUE(
        QRegularExpression(R"(^Recording 0:00:0\d$)").match(form.trayIcon->toolTip()).hasMatch())
        << form.trayIcon->toolTip().toStdString();
    EXPECT_EQ(form.statusLabel->text(), form.trayIcon->toolTip() + " - " + fileName);
    const QColor recordingMark = MarkColour(form.trayIcon->icon());
    EXPECT_GT(recordingMark.red(), 180);
    EXPECT_LT(recordingMark.green(), 60);
    TakeScreenshot("window-recording.png");

    form.trayPauseOrResume->trigger();
    ASSERT_TRUE(WaitUntil([&] { return form.pauseOrResume->text() == "Resume"; }));
    EXPECT_EQ(form.trayPauseOrResume->text(), "Resume");
    EXPECT_EQ(form.trayIcon->toolTip(), "Paused");
    EXPECT_EQ(form.statusLabel->text(), "Paused - " + fileName);
    const QColor pausedMark = MarkColour(form.trayIcon->icon());
    EXPECT_LT(pausedMark.red(), 100) << "the pause mark is not the recording's red dot";
    EXPECT_NE(pausedMark, idleMark);
    TakeScreenshot("window-paused.png");

    form.stopRecordingClicked();
    ASSERT_TRUE(WaitForRunEnd(form));
    ASSERT_TRUE(form.Orvane().SaveSucceeded());
    EXPECT_EQ(form.trayIcon->toolTip(), "Vidmora Screen 1");
    EXPECT_EQ(MarkColour(form.trayIcon->icon()), idleMark);
    EXPECT_EQ(form.statusLabel->text(), "No Status");
    EXPECT_EQ(form.trayPauseOrResume->text(), "Pause");
    EXPECT_FALSE(form.trayPauseOrResume->isEnabled());

    // The notice names the saved file; a click on it opens the file's folder.
    QWidget* notice = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (notice = ShownNotice()) != nullptr; }, 5000));
    EXPECT_TRUE(TextsOf(*notice).contains(QString::fromStdString(form.FLastFile)))
        << TextsOf(*notice).toStdString();
    EXPECT_EQ(window.Boxes.Texts(), QStringList{"Recording stopped"})
        << "the notice is no modal box";
    TakeScreenshot("window-saved.png");
    QTest::mouseClick(notice, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !opened.Urls.isEmpty(); }, 5000));
    EXPECT_EQ(opened.Urls, QList<QUrl>{QUrl::fromLocalFile(QDir(window.Folder).absolutePath())});
}

// A box of the window leaves the desktop notice of the save clickable: the notice is clicked
// while "Recording stopped" is still open.
TEST(WindowRecordingState, TheSavedNoticeWorksWhileABoxIsOpen) {
    REQUIRE_DISPLAY();
    TRecordingWindow window("/notice/");
    TfrmMain& form = window.Form;
    TOpenedUrls opened;
    bool clicked = false;
    window.Boxes.OnShown = [&](QMessageBox& box) {
        if (box.text() != "Recording stopped") return;
        QWidget* notice = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (notice = ShownNotice()) != nullptr; }, 30000));
        ASSERT_TRUE(box.isVisible());
        QTest::mouseClick(notice, Qt::LeftButton);
        clicked = WaitUntil([&] { return !opened.Urls.isEmpty(); }, 5000);
    };
    form.startRecordingClicked();
    ASSERT_TRUE(WaitUntil([&] { return form.Orvane().CapturedFrames() >= 1; }));
    form.stopRecordingClicked();
    ASSERT_TRUE(WaitForRunEnd(form));
    EXPECT_EQ(window.Boxes.Texts(), QStringList{"Recording stopped"});
    EXPECT_TRUE(clicked);
    EXPECT_EQ(opened.Urls, QList<QUrl>{QUrl::fromLocalFile(QDir(window.Folder).absolutePath())});
}

// Esc gives up a waiting selection and cancels a recording: either way the window and the
// tray offer a new start at once, and Stop and Pause are off.
TEST(WindowRecordingState, AfterEscTheMenusAreIdle) {
    REQUIRE_DISPLAY();
    TRecordingWindow window("/esc/");
    TfrmMain& form = window.Form;
    TSyntheticInput input;
    const std::string idle = "select on, tray stop off, tray pause off";

    // A dragged area: Esc while the selection shows.
    bool selectionShown = false;
    RunWhenShown([&] { return reinterpret_cast<QDialog*>(form.Orvane().FreeHandWindow()); },
                 [&](QDialog&) {
                     selectionShown = true;
                     EXPECT_EQ(MenuStates(form), "select off, tray stop on, tray pause off");
                     input.Key(XK_Escape);
                 });
    form.trayRecordArea->trigger();
    ASSERT_TRUE(WaitUntil([&] { return selectionShown && !form.Orvane().FreeHandWindow(); }));
    EXPECT_TRUE(WaitUntil([&] { return MenuStates(form) == idle; }, 3000)) << MenuStates(form);
    EXPECT_FALSE(form.Orvane().Recording());

    // The whole screen: Esc while it records.
    form.trayRecordScreen->trigger();
    ASSERT_TRUE(WaitUntil([&] { return form.stopRecording->isEnabled(); }));
    EXPECT_EQ(MenuStates(form), "select off, tray stop on, tray pause on");
    input.Key(XK_Escape);
    ASSERT_TRUE(WaitForRunEnd(form));
    EXPECT_EQ(MenuStates(form), idle);
    EXPECT_EQ(form.trayIcon->toolTip(), "Vidmora Screen 1");
}

// "Select Window" runs the window pick and records the picked window; "Effects..." shows the
// Effects dialog; both from the Capture menu and from the tray.
TEST(WindowMenus, SelectWindowRecordsThePickedWindowAndEffectsShowsTheDialog) {
    REQUIRE_DISPLAY();
    TRecordingWindow window("/pick/");
    TfrmMain& form = window.Form;
    const TTestWindow picked({120, 140, 320, 200}, {0x3366CC});
    TSyntheticInput input;
    input.MoveTo(280, 240);

    for (QAction* item : {form.menuRecordWindow, form.trayRecordWindow}) {
        SCOPED_TRACE(item == form.trayRecordWindow ? "tray" : "Capture menu");
        EXPECT_EQ(item->text(), "Select Window");
        RunWhenShown([&] { return reinterpret_cast<QDialog*>(form.Orvane().SelObjWindow()); },
                     [&](QDialog&) { input.Key(XK_Return, true); });
        item->trigger();
        ASSERT_TRUE(WaitUntil([&] { return form.stopRecording->isEnabled(); }));
        EXPECT_TRUE(window.Boxes.Texts().last().startsWith("Point at the window to record"));
        EXPECT_EQ(form.regionType->ItemIndex(), 0);
        QTest::qWait(500);
        form.stopRecordingClicked();
        ASSERT_TRUE(WaitForRunEnd(form));
        const auto video = ProbeStream(form.FLastFile, "v");
        EXPECT_EQ(video.at("width"), "320");
        EXPECT_EQ(video.at("height"), "200");
        QTest::qWait(1100); // the next start gets a name of its own
    }

    // The Effects dialog shows without holding up the window.
    for (QAction* item : {form.menuOpenEffects, form.trayOpenEffects}) {
        EXPECT_EQ(item->text(), "Effects...");
        item->trigger();
        EXPECT_TRUE(form.FilterEffects().isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        form.FilterEffects().accept();
        EXPECT_FALSE(form.FilterEffects().isVisible());
    }
}

TEST(WindowMenus, OpenLastRecordingSaysWhenNoPlayerStarts) {
    REQUIRE_DISPLAY();
    TMainWindowFixture fixture;
    TfrmMain& form = fixture.Form();
    TMessageBoxAnswerer boxes;
    const QString file = fixture.Home() + "/last.avi";
    QFile(file).open(QIODevice::WriteOnly);
    form.FLastFile = file.toStdString();
    // No program to open files with can be found.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", fixture.Home().toUtf8());
    form.trayOpenLastRecording->trigger();
    qputenv("PATH", path);
    EXPECT_EQ(boxes.Texts(), QStringList{"No program could be started to play " + file + "."});
}

// The status bar's text and Cancel show whole, and apart from the progress bar while a save
// runs.
TEST(WindowStatusBar, TextAndCancelShowWhole) {
    REQUIRE_DISPLAY();
    TMainWindowFixture fixture;
    TfrmMain& form = fixture.Form();
    const auto whole = [&](const QString& text) {
        form.statusLabel->setText(text);
        QApplication::processEvents();
        const QRect label = form.statusLabel->geometry();
        return form.statusPanel->contentsRect().contains(label) &&
               form.statusLabel->fontMetrics().horizontalAdvance(text) <= label.width() &&
               form.statusLabel->fontMetrics().height() <= label.height();
    };
    EXPECT_TRUE(whole("No Status"));
    EXPECT_TRUE(whole("Recording 0:01:23 - Capture2026-12-14-10-00-00.avi"));
    EXPECT_TRUE(whole("Recording cancelled (moved to the trash)"));

    bool continueWork = false;
    form.recorderSaving(40, "Saving Video...", continueWork);
    QApplication::processEvents();
    EXPECT_TRUE(whole("Saving Video..."));
    const QRect label = form.statusLabel->geometry(), bar = form.savingProgress->geometry(),
                cancel = form.cancelSaving->geometry();
    EXPECT_TRUE(form.savingProgress->isVisible());
    EXPECT_TRUE(form.cancelSaving->isVisible());
    EXPECT_FALSE(label.intersects(bar) || label.intersects(cancel) || bar.intersects(cancel));
    EXPECT_TRUE(form.statusPanel->contentsRect().contains(cancel));
    EXPECT_GE(cancel.height(), form.cancelSaving->sizeHint().height());
    EXPECT_GE(cancel.width(), form.cancelSaving->sizeHint().width());
    TakeScreenshot("window-saving.png");
    form.recorderSaving(100, "Saving Video...", continueWork);
    EXPECT_EQ(form.statusLabel->text(), "No Status");
    EXPECT_FALSE(form.cancelSaving->isEnabled());
}

#include "recording_state_test.moc"

// "Replay" runs a replay of the window's area, with the tray's replay mark; "Save Replay" and
// the save key (chosen in the options) save its last seconds beside it, each told by a notice;
// "Replay" again ends it, saving nothing more.
TEST(WindowReplay, TheReplayItemKeepsTheLastSecondsWhichTheMenuAndTheSaveKeySave) {
    REQUIRE_DISPLAY();
    TRecordingWindow window("/replay/");
    TfrmMain& form = window.Form;
    TSyntheticInput input;
    form.Options().ReplaySecondsBox->setValue(2);
    form.Options().ReplayKeyEdit->setText("Ctrl+F10");
    form.Options().AudioRecord->setChecked(false);
    ASSERT_TRUE(form.Options().ApplySettings());
    const auto replays = [&] {
        return QDir(window.Folder).entryList({"Replay*"}, QDir::Files, QDir::Name);
    };

    form.trayReplay->trigger();
    ASSERT_TRUE(WaitUntil([&] { return form.Orvane().ReplayRunning(); }));
    EXPECT_TRUE(form.menuReplay->isChecked());
    EXPECT_TRUE(form.traySaveReplay->isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return form.Orvane().Elapsed().Seconds >= 3; }, 10000));
    form.showElapsedTimeInTray();
    EXPECT_TRUE(QRegularExpression(R"(^Replay 0:00:0\d \(the last 2 s\)$)")
                    .match(form.trayIcon->toolTip())
                    .hasMatch())
        << form.trayIcon->toolTip().toStdString();
    const QColor replayMark = MarkColour(form.trayIcon->icon());
    EXPECT_GT(replayMark.blue(), 150);
    EXPECT_LT(replayMark.red(), 80);
    TakeScreenshot("window-replay.png");

    form.menuSaveReplay->trigger();
    ASSERT_TRUE(
        WaitUntil([&] { return replays().size() == 1 && !form.FSavedFile.isEmpty(); }, 10000));
    QWidget* notice = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (notice = ShownNotice()) != nullptr; }, 5000));
    EXPECT_TRUE(TextsOf(*notice).contains("Replay saved")) << TextsOf(*notice).toStdString();
    EXPECT_EQ(form.FSavedFile, window.Folder + replays().at(0));
    input.Key(XK_F10, true);
    ASSERT_TRUE(WaitUntil([&] { return replays().size() == 2; }, 10000)) << "the save key";
    EXPECT_TRUE(form.Orvane().Recording()) << "saving does not stop the replay";

    form.trayReplay->trigger();
    ASSERT_TRUE(WaitForRunEnd(form));
    EXPECT_FALSE(form.menuReplay->isChecked());
    EXPECT_FALSE(form.menuSaveReplay->isEnabled());
    EXPECT_EQ(form.trayIcon->toolTip(), "Vidmora Screen 1");
    EXPECT_EQ(replays().size(), 2);
    EXPECT_TRUE(QDir(window.Folder).entryList({"Capture*"}, QDir::Files).isEmpty());
    for (const QString& file : replays())
        EXPECT_GE(std::stoi(ProbeStream((window.Folder + file).toStdString(), "v").at("nb_frames")),
                  1);
}
