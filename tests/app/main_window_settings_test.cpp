// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's start values and settings controls, on the test display.
#include "app/file_naming.h"
#include "app/option_dialog.h"
#include "app/radio_group.h"
#include "app_fixture.h"
#include "platform/avi/avi_file.h"
#include "platform/x11/monitors.h"
#include "test_codec.h"
#include "test_window.h"
#include "user_clicks.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <gtest/gtest.h>
#include <tuple>

using namespace vidmora;

namespace {

// Drives the main window by typed keys, setters and clicks, then compares what its boxes show with
// what the recorder behind it holds. Each window test builds its own TMainWindowFixture, so no
// test inherits settings changed by another. Changes are checked straight after the input, with no
// Enter or confirming step in between. The recorder and the options dialog are both reached
// through the form, which lets a test follow one setting through all three. The folder rule is
// checked on plain strings and needs no display.
TRect AreaOf(TOrvane& recorder) {
    return recorder.ScreenArea().Rect();
}

// The options dialog's compressor list.
std::vector<std::string> CompressorItems(TfrmMain& form) {
    std::vector<std::string> items;
    for (int item = 0; item < form.Options().VideoCompressor->count(); ++item)
        items.push_back(form.Options().VideoCompressor->itemText(item).toStdString());
    return items;
}

// Types into a box the way a user does: select all, then the keys.
void TypeInto(QLineEdit* box, const QString& keys) {
    box->setFocus();
    // The selection makes the keys replace the old text. With empty keys nothing is typed and the
    // old text stays selected, so a Delete or Backspace sent next clears the whole box.
    box->selectAll();
    QTest::keyClicks(box, keys);
}

} // namespace

TEST(MainWindowSettings, StartValues) {
    REQUIRE_DISPLAY();
    TMainWindowFixture fixture;
    TfrmMain& form = fixture.Form();
    TOrvane& recorder = form.Orvane();

    // The recorder after start-up.
    EXPECT_EQ(recorder.Colors(), pf8bit);
    EXPECT_EQ(recorder.SelectedCompressor(), 0);
    EXPECT_EQ(recorder.CompressionQuality(), 10000);
    EXPECT_EQ(recorder.KeyFramesEvery(), 300);
    EXPECT_EQ(recorder.PlayBack_FPS(), 1);
    // One frame a second means 1000 ms between frames; the two rates start in step.
    EXPECT_EQ(recorder.Record_MSPF(), 1000);
    EXPECT_TRUE(recorder.UseAudioRecord());
    EXPECT_EQ(recorder.RecordType(), CompressOnFly);
    EXPECT_EQ(recorder.VideoPriority(), tpNormal);
    EXPECT_FALSE(recorder.MinimizeAppOnStart());
    EXPECT_TRUE(recorder.RecordCursor());
    EXPECT_FALSE(recorder.Previewing());
    EXPECT_EQ(recorder.ScreenArea().ScreenRegion(), FullScreen);
    EXPECT_EQ(AreaOf(recorder), Monitors().at(0));
    const TCaptureTimer timer = recorder.CaptureTimer();
    // The limit starts switched on at ten minutes, which the checked box and the "10" in the
    // minutes box repeat below.
    EXPECT_TRUE(timer.TimerOn);
    EXPECT_EQ(timer.Hour, 0);
    EXPECT_EQ(timer.Min, 10);
    EXPECT_EQ(timer.Sec, 0);

    // The window.
    EXPECT_EQ(form.windowTitle(), "Vidmora Screen");
    const QString storage = fixture.Home() + "/Videos/Vidmora/";
    EXPECT_EQ(form.storageFolder->text(), storage);
    EXPECT_TRUE(QDir(storage).exists());
    EXPECT_EQ(form.currentMonitor->count(), static_cast<int>(Monitors().size()));
    EXPECT_EQ(form.currentMonitor->currentIndex(), 0);
    // List positions stand for recorder values: item 3 here is tpNormal, item 1 of the record type
    // is CompressOnFly, and region item 4 is FullScreen. Reordering a list breaks these pairs.
    EXPECT_EQ(form.videoPriority->currentIndex(), 3);
    EXPECT_EQ(form.recordType->currentIndex(), 1);
    // Index -1 is Qt's value for a list with no item chosen.
    EXPECT_EQ(form.colourMode->currentIndex(), -1);
    EXPECT_EQ(form.colourDepth->currentText(), "8 bit - Low Color, Low Disk Space");
    EXPECT_EQ(form.regionType->ItemIndex(), 4);
    EXPECT_FALSE(form.pages->isTabVisible(form.pages->indexOf(form.mainOptionsPage)));
    EXPECT_TRUE(form.pages->isTabVisible(form.pages->indexOf(form.optionsPage)));
    EXPECT_EQ(form.pages->currentWidget(), form.optionsPage);
    EXPECT_EQ(form.areaTop->text(), "0");
    EXPECT_EQ(form.areaLeft->text(), "0");
    for (QLineEdit* box : {form.areaTop, form.areaLeft, form.areaWidth, form.areaHeight})
        EXPECT_FALSE(box->isEnabled());
    EXPECT_EQ(form.timeLimitMinutes->text(), "10");
    EXPECT_TRUE(form.timeLimitOn->isChecked());
    EXPECT_EQ(form.playbackRate->value(), 1);
    // The upper end is 5 because the options dialog starts in its auto mode; switching that off
    // widens the slider to 1000.
    EXPECT_EQ(form.playbackRate->maximum(), 5);
    EXPECT_EQ(form.statusLabel->text(), "No Status");
    EXPECT_FALSE(form.cancelSaving->isEnabled());
}

TEST(MainWindowSettings, AreaBoxesAreClampedFilledAndTakeDigitsOnly) {
    REQUIRE_DISPLAY();
    TMainWindowFixture fixture;
    TfrmMain& form = fixture.Form();
    // Region item 3 enables the four area boxes. At the start value, item 4, they are disabled and
    // would take no keys.
    form.regionType->SetItemIndex(3);
    const TRect monitor = Monitors().at(0);

    // The box is corrected while the text changes. The expected values need a first monitor at
    // least 700 and at most 5000 pixels wide.
    TypeInto(form.areaWidth, "5000");
    EXPECT_EQ(form.areaWidth->text(), QString::number(monitor.Width));
    EXPECT_EQ(form.Orvane().ScreenArea().ScreenWidth(), monitor.Width);
    TypeInto(form.areaWidth, "700");
    EXPECT_EQ(form.areaWidth->text(), "700");
    EXPECT_EQ(form.Orvane().ScreenArea().ScreenWidth(), 700);

    // An emptied box reads "0".
    TypeInto(form.areaTop, "25");
    // No keys are sent here: "25" stays selected, and the Delete that follows removes both digits
    // at once.
    TypeInto(form.areaTop, "");
    QTest::keyClick(form.areaTop, Qt::Key_Delete);
    EXPECT_EQ(form.areaTop->text(), "0");
    EXPECT_EQ(form.Orvane().ScreenArea().ScreenTop(), 0);
    // A width of 0 never reaches the recorder: the box shows the width kept.
    TypeInto(form.areaWidth, "");
    QTest::keyClick(form.areaWidth, Qt::Key_Backspace);
    EXPECT_EQ(form.Orvane().ScreenArea().ScreenWidth(), 700);
    EXPECT_EQ(form.areaWidth->text(), "700");

    // Pasted text is not filtered: a box that holds no number says so and writes nothing.
    {
        // The answerer has to exist before the bad text is set, as the message comes up while
        // setText is still running.
        TMessageBoxAnswerer boxes;
        form.areaLeft->setText("4x");
        EXPECT_EQ(boxes.Texts(), QStringList{"'4x' is not a valid integer value"});
        EXPECT_EQ(form.Orvane().ScreenArea().ScreenLeft(), 0);
        // Puts a number back, so that the box is valid again before the answerer goes out of
        // scope.
        form.areaLeft->setText("0");
    }

    // Letters and "-" are refused in every number box; backspace works.
    for (QLineEdit* box :
         {form.areaTop, form.areaLeft, form.areaWidth, form.areaHeight, form.timeLimitHours,
          form.timeLimitMinutes, form.timeLimitSeconds, form.updateRate}) {
        // The boxes are enabled by hand, whatever state the window left them in, since a disabled
        // box ignores keys.
        box->setEnabled(true);
        box->setText("12");
        box->setFocus();
        // Puts the caret behind the "2" with nothing selected. Backspace then leaves "1" and the
        // "7" makes "17"; with a selection, the keys would replace the whole text.
        box->end(false);
        QTest::keyClicks(box, "a-Z ");
        EXPECT_EQ(box->text(), "12");
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, "7");
        EXPECT_EQ(box->text(), "17");
    }
}

TEST(MainWindowSettings, RegionItemsThreeAndFour) {
    REQUIRE_DISPLAY();
    TMainWindowFixture fixture;
    TfrmMain& form = fixture.Form();
    TOrvane& recorder = form.Orvane();

    form.regionType->SetItemIndex(3);
    for (QLineEdit* box : {form.areaTop, form.areaLeft, form.areaWidth, form.areaHeight})
        EXPECT_TRUE(box->isEnabled());
    EXPECT_TRUE(form.drawAreaFrame->isEnabled());
    TypeInto(form.areaTop, "40");
    TypeInto(form.areaLeft, "30");
    TypeInto(form.areaWidth, "320");
    TypeInto(form.areaHeight, "200");
    EXPECT_EQ(recorder.ScreenArea().ScreenRegion(), FixedStable);
    // TRect begins with left, then top, so the top of 40 typed first is the second number.
    EXPECT_EQ(AreaOf(recorder), (TRect{30, 40, 320, 200}));

    form.regionType->SetItemIndex(4);
    for (QLineEdit* box : {form.areaTop, form.areaLeft, form.areaWidth, form.areaHeight})
        EXPECT_FALSE(box->isEnabled());
    EXPECT_FALSE(form.drawAreaFrame->isEnabled());
    EXPECT_FALSE(form.drawCrossLines->isEnabled());
    EXPECT_EQ(recorder.ScreenArea().ScreenRegion(), FullScreen);
    // Going back to item 4 drops the typed 320 x 200 area in favour of the whole first monitor.
    EXPECT_EQ(AreaOf(recorder), Monitors().at(0));
}

TEST(MainWindowSettings, TimerLimitKeepsTheLowEightBitsOfTheHours) {
    REQUIRE_DISPLAY();
    TMainWindowFixture fixture;
    TfrmMain& form = fixture.Form();
    form.timeLimitHours->setText("300");
    TCaptureTimer timer = form.Orvane().CaptureTimer();
    EXPECT_TRUE(timer.TimerOn);
    // 300 is 256 + 44, so 44 is left in eight bits. The hours are not clamped as the area width
    // is, and the minutes keep their 10.
    EXPECT_EQ(timer.Hour, 44);
    EXPECT_EQ(timer.Min, 10);

    // Unchecking turns the limit off and disables the time boxes.
    form.timeLimitOn->setChecked(false);
    EXPECT_FALSE(form.Orvane().CaptureTimer().TimerOn);
    EXPECT_FALSE(form.timeLimitHours->isEnabled());
    form.timeLimitOn->setChecked(true);
    EXPECT_TRUE(form.timeLimitHours->isEnabled());
    form.timeLimitSeconds->setText("");
    EXPECT_EQ(form.timeLimitSeconds->text(), "0");
}

TEST(MainWindowSettings, TwentyFourBitColourRebuildsTheCompressorList) {
    REQUIRE_DISPLAY();
    // A codec of 8-bit frames only (the window starts at 8 bits), which the list holds until
    // it is rebuilt for 24 bits.
    const TInstalledCodec only8(std::make_shared<TTestCodec>(MakeFourCC('T', '0', '8', 'B')));
    only8.Codec->Accept = [](const BITMAPINFOHEADER& input) { return input.biBitCount == 8; };
    // The window comes after the codec, because its compressor list is already filled when the
    // fixture is ready. Being declared later, it is also destroyed first, while the codec is still
    // installed.
    TMainWindowFixture fixture;
    TfrmMain& form = fixture.Form();
    const std::vector<std::string> fullScreenList = CompressorItems(form);
    ASSERT_FALSE(fullScreenList.empty());
    EXPECT_EQ(fullScreenList.front(), "H.264 / AVC (x264)");
    EXPECT_EQ(std::count(fullScreenList.begin(), fullScreenList.end(), "Test codec T08B"), 1);

    // An area of odd width: the codecs of even sizes stay, as a run grows the area for them.
    form.regionType->SetItemIndex(3);
    TypeInto(form.areaWidth, "301");
    TypeInto(form.areaHeight, "200");
    EXPECT_EQ(CompressorItems(form), fullScreenList);
    form.playbackRate->setValue(4);
    EXPECT_EQ(form.Orvane().PlayBack_FPS(), 4);
    // In auto mode the interval follows the playback rate: 1000 / 4 = 250 ms.
    EXPECT_EQ(form.Orvane().Record_MSPF(), 250);

    // As the user chooses it: the list's next item.
    form.colourDepth->setFocus();
    // A key press on the closed list makes Qt send activated as well as the index change;
    // setCurrentIndex would send only the latter.
    QTest::keyClick(form.colourDepth, Qt::Key_Down);
    EXPECT_EQ(form.colourDepth->currentIndex(), 1);
    EXPECT_EQ(form.Orvane().Colors(), pf24bit);
    const std::vector<std::string> oddAreaList = CompressorItems(form);
    // The chosen compressor is kept as an index, so the dialog's list and the recorder's must
    // agree item by item.
    EXPECT_EQ(oddAreaList, form.Orvane().CompressorList());
    EXPECT_FALSE(oddAreaList.empty());
    // Exactly one entry goes, the 8-bit codec; the odd width of 301 costs no other.
    EXPECT_EQ(oddAreaList.size() + 1, fullScreenList.size());
    EXPECT_EQ(std::count(oddAreaList.begin(), oddAreaList.end(), "Test codec T08B"), 0);
    EXPECT_EQ(oddAreaList.front(), "H.264 / AVC (x264)");
    EXPECT_EQ(form.Options().VideoCompressor->currentIndex(), 0);
    EXPECT_EQ(form.Orvane().SelectedCompressor(), 0);
    // The reload keeps the rates.
    EXPECT_EQ(form.playbackRate->value(), 4);
    EXPECT_EQ(form.Orvane().PlayBack_FPS(), 4);
    EXPECT_EQ(form.Orvane().Record_MSPF(), 250);
}

// FolderPart keeps everything up to and including the last "/". A path without a closing "/"
// therefore loses its last name, as "/home/a/Videos" gives "/home/a/", and a bare file name gives
// an empty folder.
TEST(StorageFolder, FolderPartOfTheStorageBox) {
    const std::pair<std::string, std::string> cases[] = {
        {"/home/a/Videos/Vidmora/", "/home/a/Videos/Vidmora/"},
        {"/home/a/Videos", "/home/a/"},
        {"/", "/"},
        {"clip.avi", ""},
        {"", ""},
    };
    for (const auto& [path, folder] : cases)
        EXPECT_EQ(FolderPart(path), folder) << path;
}

// The storage button chooses a folder, which the box takes with its closing "/".
TEST(StorageFolder, TheButtonChoosesAFolder) {
    REQUIRE_DISPLAY();
    TMainWindowFixture fixture;
    TfrmMain& form = fixture.Form();
    const QString chosen = fixture.Home() + "/chosen";
    ASSERT_TRUE(QDir().mkpath(chosen));
    QString title;
    // The timer is set before the click because the modal dialog holds ClickOn until it closes.
    // The lambda runs inside the dialog's own event loop, so the locals it captures by reference
    // are still alive and title is filled when the click returns.
    QTimer::singleShot(200, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
        dialog->setDirectory(chosen);
        // QFileDialog's accept is protected, so it is called by name through the meta-object. With
        // no entry selected, the directory set above is the one chosen.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    ClickOn(form.chooseStorageFolder);
    EXPECT_EQ(title, "Storage folder");
    // The closing "/" matters: without it, FolderPart would cut "chosen" off as if it were a file
    // name.
    EXPECT_EQ(form.storageFolder->text(), chosen + "/");
}
