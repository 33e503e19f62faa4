// SPDX-License-Identifier: GPL-3.0-or-later
// The Options page's file type: the name and the container of new recordings, on the test
// display with a tray host.
#include "app_fixture.h"
#include "media_tools.h"
#include "platform/avi/avi_file.h"
#include "test_window.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

using namespace vidmora;

namespace {

// Both conditions count: the thread can have ended while the window has not yet given its start
// button back, and the checks after this call read the window as well as the file.
bool WaitForRunEnd(TfrmMain& form) {
    return WaitUntil(
        [&] { return !form.Orvane().ThreadRunning() && form.startRecording->isEnabled(); }, 30000);
}

// Picks the list's item with the arrow keys, as a user does.
void ChooseWithKeys(QComboBox* list, const QString& text) {
    // An absent text gives -1. Without the assert the second loop would then never end, as Up
    // cannot move the list above its first item.
    const int item = list->findText(text);
    ASSERT_NE(item, -1) << text.toStdString();
    // At most one of the two loops presses keys: from item 0 to item 2 it is Down twice, and the
    // second loop finds nothing to do.
    while (list->currentIndex() < item)
        QTest::keyClick(list, Qt::Key_Down);
    while (list->currentIndex() > item)
        QTest::keyClick(list, Qt::Key_Up);
}

} // namespace

TEST(MainWindowFileType, TheChosenTypeNamesTheRecordingAndMakesItsFile) {
    REQUIRE_DISPLAY();
    TMainWindowFixture fixture;
    TfrmMain& form = fixture.Form();
    TMessageBoxAnswerer boxes;
    TOrvane& recorder = form.Orvane();
    recorder.SetUseAudioRecord(false);
    recorder.SetRecordType(CompressOnFly);
    // The codec is found by its code and not by its place in the list, so the h264 check at the
    // end holds in whatever order the compressors come.
    recorder.SetSelectedCompressor(recorder.FindCompressor(MakeFourCC('H', '2', '6', '4')));
    const QString folder = fixture.Home() + "/clips/";
    QDir().mkpath(folder);
    form.storageFolder->setText(folder);
    EXPECT_EQ(form.fileType->currentText(), "AVI");
    EXPECT_EQ(form.fileType->count(), 5);

    ChooseWithKeys(form.fileType, QStringLiteral("MP4"));
    form.startRecordingClicked();
    // The file name is read straight after the click, with no wait: the window must have set it by
    // then. The folder is escaped because a path may hold characters that mean something in a
    // pattern.
    EXPECT_TRUE(QRegularExpression(QRegularExpression::escape(folder) +
                                   R"(Capture\d{4}-\d\d-\d\d-\d\d-\d\d-\d\d\.mp4$)")
                    .match(QString::fromStdString(form.FLastFile))
                    .hasMatch())
        << form.FLastFile;
    ASSERT_TRUE(WaitUntil([&] { return form.stopRecording->isEnabled(); }));
    EXPECT_FALSE(form.fileType->isEnabled());
    // Stopping only after ten frames gives the probe below a stream with content.
    ASSERT_TRUE(WaitUntil([&] { return recorder.CapturedFrames() >= 10; }));
    QTest::mouseClick(form.stopRecording, Qt::LeftButton);
    ASSERT_TRUE(WaitForRunEnd(form));
    EXPECT_TRUE(form.fileType->isEnabled());
    EXPECT_TRUE(recorder.SaveSucceeded()) << boxes.Texts().join('\n').toStdString();
    EXPECT_EQ(ProbeStream(form.FLastFile, "v")["codec_name"], "h264");
}

TEST(MainWindowFileType, ACodecTheTypeCannotHoldIsToldAndNothingIsRecorded) {
    REQUIRE_DISPLAY();
    TMainWindowFixture fixture;
    TfrmMain& form = fixture.Form();
    TMessageBoxAnswerer boxes;
    form.Orvane().SetUseAudioRecord(false);
    form.Orvane().SetRecordType(NoCompress);
    const QString folder = fixture.Home() + "/clips/";
    QDir().mkpath(folder);
    form.storageFolder->setText(folder);

    ChooseWithKeys(form.fileType, QStringLiteral("Matroska (MKV)"));
    form.startRecordingClicked();
    ASSERT_TRUE(WaitForRunEnd(form));
    // The box is waited for separately, as the end of the run does not prove that it has been
    // shown.
    ASSERT_TRUE(WaitUntil([&] { return !boxes.Texts().isEmpty(); }));
    EXPECT_EQ(
        boxes.Texts(),
        QStringList{QString::fromStdString(
            "Cannot record into \"" + form.FLastFile +
            "\": Matroska (MKV) files cannot hold uncompressed frames; AVI and GIF files can.")});
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(form.FLastFile)));
    // Hidden files are listed too, so a leftover with a leading dot would also fail the test.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{});
}
