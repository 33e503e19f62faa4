// Recording from the main window and from the tray menu, saving with Cancel, and closing
// into the tray, on the test display with a tray host.
#include "app/about_form.h"
#include "app/demo_overlay.h"
#include "app/help_window.h"
#include "app/radio_group.h"
#include "app_fixture.h"
#include "media_tools.h"
#include "test_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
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
    const auto on = [](bool enabled) { return enabled ? "on" : "off"; };
    return std::string("start ") + on(form.RecBut->isEnabled()) + ", stop " +
           on(form.StopBut->isEnabled()) + ", pause " + form.PauseBut->text().toStdString() + " " +
           on(form.PauseBut->isEnabled()) + ", select " +
           on(form.SelectArea1->isEnabled() && form.SelectLeftScreen1->isEnabled() &&
              form.SelectArea2->isEnabled() && form.SelectLeftScreen2->isEnabled()) +
           ", stop record " + on(form.StopRecord1->isEnabled()) + ", tray stop " +
           on(form.Stop1->isEnabled());
}

// Uncompressed recordings: no codec question comes up.
void RecordUncompressed(TfrmMain& form) {
    form.ComboBox5->setCurrentIndex(0);
    form.RegSelectClick();
    ASSERT_EQ(form.Orvane().RecordType(), NoCompress);
}

bool WaitForStart(TfrmMain& form) {
    return WaitUntil([&] { return form.StopBut->isEnabled(); });
}

bool WaitForRunEnd(TfrmMain& form) {
    return WaitUntil([&] { return !form.Orvane().ThreadRunning() && form.RecBut->isEnabled(); },
                     30000);
}

void ExpectCaptureName(const std::string& file, const QString& folder, const QDateTime& before) {
    const QRegularExpression pattern(QRegularExpression::escape(folder) +
                                     R"(Capture(\d{4}-\d\d-\d\d-\d\d-\d\d-\d\d)\.avi)");
    const QRegularExpressionMatch match = pattern.match(QString::fromStdString(file));
    ASSERT_TRUE(match.hasMatch() && match.capturedLength() == static_cast<int>(file.size()))
        << file;
    const QDateTime start = QDateTime::fromString(match.captured(1), "yyyy-MM-dd-hh-mm-ss");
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
    const QString folder = fixture.Home() + "/clips/";
    QDir().mkpath(folder);
    form.Edit8->setText(folder);
    EXPECT_EQ(CommandStates(form),
              "start on, stop off, pause Pause off, select on, stop record on, tray stop off");

    const QDateTime before = QDateTime::currentDateTime();
    form.RecButClick();
    EXPECT_EQ(form.Stop1->isEnabled(), true);
    ExpectCaptureName(form.FLastFile, folder, before);
    ASSERT_TRUE(WaitForStart(form));
    EXPECT_EQ(CommandStates(form),
              "start off, stop on, pause Pause on, select off, stop record on, tray stop on");
    EXPECT_FALSE(form.RegSelect->isEnabled());
    EXPECT_FALSE(form.Edit8->isEnabled());

    QTest::mouseClick(form.PauseBut, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return form.PauseBut->text() == "Resume"; }));
    EXPECT_TRUE(form.Orvane().Paused());
    EXPECT_EQ(CommandStates(form),
              "start off, stop on, pause Resume on, select off, stop record on, tray stop on");
    QTest::mouseClick(form.PauseBut, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return form.PauseBut->text() == "Pause"; }));
    EXPECT_FALSE(form.Orvane().Paused());

    // The tray's elapsed time follows the recording.
    ASSERT_TRUE(
        WaitUntil([&] { return form.Orvane().ElapsedTimeText().rfind("0 : 0 : 1", 0) == 0; }));
    form.Timer2Timer();
    EXPECT_TRUE(form.ElapsedTimeMenu->text().startsWith("- - - 0 : 0 : "))
        << form.ElapsedTimeMenu->text().toStdString();
    EXPECT_TRUE(form.ElapsedTimeMenu->text().endsWith("- - - "));

    QTest::mouseClick(form.StopBut, Qt::LeftButton);
    EXPECT_EQ(boxes.Texts(), QStringList{"Recording stopped"});
    EXPECT_EQ(boxes.Shown().at(0).Caption, "Vidmora Screen");
    ASSERT_TRUE(WaitForRunEnd(form));
    EXPECT_EQ(CommandStates(form),
              "start on, stop off, pause Pause off, select on, stop record off, tray stop off");
    EXPECT_TRUE(form.RegSelect->isEnabled());
    EXPECT_TRUE(form.Orvane().SaveSucceeded());
    EXPECT_EQ(boxes.Texts(), QStringList{"Recording stopped"});
    form.Timer2Timer();
    EXPECT_EQ(form.ElapsedTimeMenu->text(), "- - - - - - - - - -");

    const auto probe = ProbeStream(form.FLastFile, "v");
    EXPECT_EQ(probe.at("codec_name"), "rawvideo");
    EXPECT_EQ(probe.at("r_frame_rate"), "1/1");
    EXPECT_GE(std::stoi(probe.at("nb_frames")), 1);
    EXPECT_NE(form.CapturedFrames->text(), "-");
}

TEST(MainWindowCommands, TrayMenuRecordsTheScreenAndStops) {
    REQUIRE_DISPLAY();
    TMainWindowFixture fixture;
    TfrmMain& form = fixture.Form();
    TMessageBoxAnswerer boxes;
    // With the settings of the start: compressed on the fly with the first compressor.
    ASSERT_EQ(form.Orvane().RecordType(), CompressOnFly);
    form.RegSelect->SetItemIndex(3);
    // Without a trailing "/" the last element names no folder: it is dropped.
    const QString folder = fixture.Home() + "/tray/";
    QDir().mkpath(folder);
    form.Edit8->setText(folder + "Videos");

    const QDateTime before = QDateTime::currentDateTime();
    form.SelectLeftScreen2->trigger();
    ASSERT_EQ(boxes.Texts(), QStringList{"You are now recording the left screen.  Right click the "
                                         "icon in the taskbar to stop."});
    EXPECT_EQ(form.RegSelect->ItemIndex(), 4);
    ExpectCaptureName(form.FLastFile, folder, before);
    EXPECT_TRUE(form.Stop1->isEnabled());
    EXPECT_FALSE(form.SelectArea2->isEnabled());
    ASSERT_TRUE(WaitForStart(form));
    EXPECT_EQ(form.Orvane().ScreenArea().ScreenRegion(), FullScreen);
    QTest::qWait(1200);

    form.Stop1->trigger();
    EXPECT_EQ(boxes.Texts().last(), "Recording stopped");
    EXPECT_FALSE(form.Stop1->isEnabled());
    EXPECT_TRUE(form.SelectArea2->isEnabled());
    ASSERT_TRUE(WaitForRunEnd(form));
    EXPECT_TRUE(QFileInfo(QString::fromStdString(form.FLastFile)).isFile());
    EXPECT_EQ(ProbeStream(form.FLastFile, "v").at("codec_name"), "h264");
    EXPECT_EQ(boxes.Texts().size(), 2) << boxes.Texts().join(" | ").toStdString();

    // The tray opens the last recording, and shows the window again.
    EXPECT_TRUE(form.OpenLastAVI1->isEnabled());
    form.close();
    EXPECT_FALSE(form.isVisible());
    form.Options1->trigger();
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.MainWindowHidden());
}

TEST(MainWindowCommands, RecorderQuestionsAndErrorsComeAsMessageBoxes) {
    REQUIRE_DISPLAY();
    TMainWindowFixture fixture;
    TfrmMain& form = fixture.Form();
    TMessageBoxAnswerer boxes;
    boxes.Answer = QMessageBox::No;
    // A compressor the list does not hold: the recording thread asks whether to fall back.
    form.Orvane().SetSelectedCompressor(99);
    form.RecButClick();
    ASSERT_TRUE(WaitUntil([&] { return boxes.Shown().size() >= 2; }, 10000));
    ASSERT_TRUE(WaitForRunEnd(form));
    ASSERT_EQ(boxes.Shown().size(), 2u) << boxes.Texts().join(" | ").toStdString();
    EXPECT_EQ(boxes.Shown()[0].Caption, "Notice");
    EXPECT_EQ(boxes.Shown()[0].Text,
              "Error: Not recording AVI file using current compressor.\r\nUse default compressor?");
    EXPECT_EQ(boxes.Shown()[1].Caption, "Error");
    EXPECT_EQ(boxes.Shown()[1].Text, "User aborted!");
    EXPECT_FALSE(QFileInfo(QString::fromStdString(form.FLastFile)).exists());
    EXPECT_EQ(CommandStates(form),
              "start on, stop off, pause Pause off, select off, stop record on, tray stop on");
}

TEST(MainWindowCommands, TimeLimitEndsTheRecordingWithTheNotice) {
    REQUIRE_DISPLAY();
    TMainWindowFixture fixture;
    TfrmMain& form = fixture.Form();
    TMessageBoxAnswerer boxes;
    RecordUncompressed(form);
    form.Edit6->setText("0");
    form.Edit7->setText("2");
    ASSERT_EQ(form.Orvane().CaptureTimer().Sec, 2);

    form.RecButClick();
    ASSERT_TRUE(WaitForStart(form));
    // The recording thread stops itself and waits while the window shows the notice.
    ASSERT_TRUE(WaitUntil([&] { return !boxes.Shown().empty(); }, 10000));
    EXPECT_EQ(boxes.Texts(), QStringList{"Recording stopped"});
    ASSERT_TRUE(WaitForRunEnd(form));
    EXPECT_TRUE(form.Orvane().SaveSucceeded());
    EXPECT_FALSE(form.Stop1->isEnabled());
    EXPECT_TRUE(form.SelectLeftScreen2->isEnabled());
    const int frames = std::stoi(ProbeStream(form.FLastFile, "v").at("nb_frames"));
    EXPECT_GE(frames, 2);
    EXPECT_LE(frames, 4);
}

TEST(MainWindowCommands, PreviewSwitchShowsItsStateAndImages) {
    REQUIRE_DISPLAY();
    TMainWindowFixture fixture;
    TfrmMain& form = fixture.Form();
    form.RegSelect->SetItemIndex(3);
    form.Edit3->setText("200");
    form.Edit4->setText("120");
    form.CheckBox8->setChecked(true);
    EXPECT_TRUE(form.Orvane().Previewing());
    ASSERT_TRUE(WaitUntil([&] { return !form.Image1->pixmap().isNull(); }, 5000));
    EXPECT_EQ(form.Label9->text(), "Preview... (Cancel=Esc)");
    EXPECT_EQ(form.Image1->pixmap().size(), QSize(200, 120));
    form.CheckBox8->setChecked(false);
    EXPECT_FALSE(form.Orvane().Previewing());
    EXPECT_EQ(form.Label9->text(), "Preview Off...");
    EXPECT_TRUE(form.Image1->pixmap().isNull());
}

TEST(MainWindowCommands, CancelDuringSavingAnswersFalseAndResetsTheStatusBar) {
    REQUIRE_DISPLAY();
    TMainWindowFixture fixture;
    TfrmMain& form = fixture.Form();
    TMessageBoxAnswerer boxes;
    RecordUncompressed(form);
    form.TrackBarPlayback->setValue(5);
    ASSERT_EQ(form.Orvane().Record_MSPF(), 200);

    // Watches the status bar during the save: a screenshot, then Cancel.
    QString firstStatus;
    int progressAtCancel = -1;
    QTimer watcher;
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (!form.BCancel->isEnabled() || progressAtCancel >= 0) return;
        if (form.Progress->value() < 40) return;
        firstStatus = form.LStatus->text();
        progressAtCancel = form.Progress->value();
        TakeScreenshot("main_window_saving.png");
        QTest::mouseClick(form.BCancel, Qt::LeftButton);
    });
    watcher.start();

    form.RecButClick();
    ASSERT_TRUE(WaitForStart(form));
    QTest::qWait(3000);
    form.StopButClick();
    ASSERT_TRUE(WaitForRunEnd(form));
    watcher.stop();

    EXPECT_EQ(firstStatus, "Saving Video...");
    EXPECT_GT(progressAtCancel, 0);
    EXPECT_LT(progressAtCancel, 100);
    EXPECT_FALSE(form.Orvane().SaveSucceeded());
    EXPECT_EQ(form.LStatus->text(), "No Status");
    EXPECT_FALSE(form.LStatus->isEnabled());
    EXPECT_FALSE(form.BCancel->isEnabled());
    EXPECT_EQ(form.Progress->value(), 0);
    EXPECT_FALSE(form.FCancelRequested);
    // The recorder says where it kept what it could not save.
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_EQ(boxes.Shown().back().Caption, "Error");
}

TEST(MainWindowCommands, StatusBarKeepsTheFirstTextOfARun) {
    REQUIRE_DISPLAY();
    TMainWindowFixture fixture;
    TfrmMain& form = fixture.Form();
    bool continueWork = false;
    form.OrvaneSaving(10, "A", continueWork);
    EXPECT_TRUE(continueWork);
    form.OrvaneSaving(50, "B", continueWork);
    EXPECT_EQ(form.LStatus->text(), "A");
    EXPECT_EQ(form.Progress->value(), 50);
    EXPECT_TRUE(form.BCancel->isEnabled());
    form.OrvaneSaving(100, "B", continueWork);
    EXPECT_TRUE(continueWork);
    EXPECT_EQ(form.LStatus->text(), "No Status");
    form.OrvaneSaving(3, "C", continueWork);
    EXPECT_EQ(form.LStatus->text(), "C");
}

TEST(MainWindowCommands, CloseHidesToTheTrayAndTrayExitEnds) {
    REQUIRE_DISPLAY();
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable()) << "scripts/test starts a tray host";
    TMainWindowFixture fixture;
    TfrmMain& form = fixture.Form();
    EXPECT_TRUE(form.CoolTrayIcon1->isVisible());
    EXPECT_EQ(form.CoolTrayIcon1->toolTip(), "Vidmora Screen 1");

    // The tray menu as the user sees it.
    form.Timer2Timer();
    form.PopupMenu1->popup(QPoint(1500, 30));
    QTest::qWait(300);
    TakeScreenshot("tray_menu.png");
    QStringList items;
    for (QAction* action : form.PopupMenu1->actions())
        items << action->text();
    EXPECT_EQ(items, (QStringList{"Select Area Left Screen", "Select Left Screen", "Stop",
                                  "- - - - - - - - - -", "Open Last AVI", "Options",
                                  "- - - - - - - - - - ", "Exit"}));
    form.PopupMenu1->hide();
    TakeScreenshot("main_window.png");

    form.close();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.MainWindowHidden());
    EXPECT_TRUE(form.CoolTrayIcon1->isVisible());

    // "Exit" while the window is shown only hides it.
    form.Options1->trigger();
    EXPECT_TRUE(form.isVisible());
    form.Exit2->trigger();
    EXPECT_FALSE(form.isVisible());

    // "Exit" while it is hidden ends the event loop.
    QTimer::singleShot(0, [&] { form.Exit2->trigger(); });
    QTimer::singleShot(5000, [] { QApplication::exit(99); });
    EXPECT_EQ(QApplication::exec(), 0);
}

TEST(MainWindowCommands, StartupHintThenMinimised) {
    REQUIRE_DISPLAY();
    TMainWindowFixture fixture;
    TfrmMain& form = fixture.Form();
    TMessageBoxAnswerer boxes;
    form.Timer1->start();
    ASSERT_TRUE(WaitUntil([&] { return !boxes.Shown().empty(); }, 3000));
    EXPECT_EQ(boxes.Texts(), QStringList{TfrmMain::StartupHint(true)});
    EXPECT_TRUE(TfrmMain::StartupHint(true).startsWith(
        "Use the Icon in your tray to Start/Stop the capture.\nAudio will use your default mic."));
    EXPECT_NE(TfrmMain::StartupHint(false), TfrmMain::StartupHint(true));
    EXPECT_FALSE(form.Timer1->isActive());
    ASSERT_TRUE(WaitUntil([&] { return form.isMinimized(); }, 3000));
}

TEST(MainWindowCommands, AboutBoxAndHelpPages) {
    REQUIRE_DISPLAY();
    TMainWindowFixture fixture;
    TfrmMain& form = fixture.Form();
    EXPECT_EQ(TAboutForm::MakerLine(2027), "Copyright (c) 2027 the Vidmora Screen developers");
    form.AboutButClick();
    EXPECT_TRUE(form.AboutForm().isVisible());
    EXPECT_EQ(form.AboutForm().height(), 179);
    QTest::qWait(200);
    TakeScreenshot("about_box.png");
    QTest::mouseClick(&form.AboutForm(), Qt::LeftButton);
    EXPECT_FALSE(form.AboutForm().isVisible());

    form.Help1Click();
    EXPECT_TRUE(form.HelpWindow().isVisible());
    EXPECT_TRUE(form.HelpWindow().Browser()->toPlainText().contains("Select Left Screen"));
    form.CommentorBugReport1Click();
    EXPECT_TRUE(form.HelpWindow().Browser()->toPlainText().contains("bug report"));
}

TEST(DemoOverlay, TitleVersionAndTransparentLogo) {
    QImage frame(400, 300, QImage::Format_RGB32);
    frame.fill(Qt::black);
    DrawDemoOverlay(frame, "5.2.3.0", LOGO_FILE);
    frame.save(SCREENSHOT_FOLDER "/demo_overlay.png");
    const QImage logo(LOGO_FILE);
    ASSERT_FALSE(logo.isNull());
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
    EXPECT_EQ(count(QRect(140, 150, 120, 18), red), 0);
    EXPECT_GT(count(QRect(140, 170, 120, 18), red), 10);
    const QRgb logoColour = logo.pixel(logo.width() / 2, logo.height() / 2);
    EXPECT_EQ(frame.pixel(200, 150 - logo.height() / 2), logoColour);
    // The logo's background colour (its bottom-left pixel) is not drawn.
    EXPECT_EQ(count(QRect(200 - logo.width() / 2, 150 - logo.height(), logo.width(), logo.height()),
                    is(logo.pixel(0, logo.height() - 1))),
              0);

    // Without a logo the two texts still come.
    QImage plain(400, 300, QImage::Format_RGB32);
    plain.fill(Qt::black);
    DrawDemoOverlay(plain, "5.2.3.0", "/nonexistent/Logo.bmp");
    frame = plain;
    EXPECT_GT(count(QRect(140, 150, 120, 18), lime), 20);
    EXPECT_EQ(count(QRect(0, 0, 400, 140), is(qRgb(0, 0, 0))), 400 * 140);
}
