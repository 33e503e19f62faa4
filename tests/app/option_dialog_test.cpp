// SPDX-License-Identifier: GPL-3.0-or-later
// The audio/video options dialog on the test display, opened from the main window as the
// user does, with the main window's playback slider as its playback rate.
#include "app/option_dialog.h"
#include "app/second_source_controls.h"
#include "app_fixture.h"
#include "pipe_microphone.h"
#include "test_window.h"
#include "user_clicks.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vidmora;

namespace {

// The main window with its options dialog opened by "A/V Options".
class OptionDialog : public testing::Test {
protected:
    void SetUp() override {
        REQUIRE_DISPLAY();
        FFixture = std::make_unique<TMainWindowFixture>();
        Open();
    }
    TfrmMain& Form() { return FFixture->Form(); }
    TfrmOption& Dialog() { return Form().Options(); }
    TOrvane& Recorder() { return Form().Orvane(); }
    void Open() {
        ClickOn(Form().openAvOptions);
        QApplication::processEvents();
        ASSERT_TRUE(Dialog().isVisible());
    }
    void Ok() { ClickOn(Dialog().OkButton); }
    void Cancel() { ClickOn(Dialog().CancelButton); }
    // Drags a slider's knob to Position.
    void MoveTo(QSlider* slider, int position) {
        slider->setFocus();
        slider->setSliderPosition(position);
    }
    void TypeKeyFrames(const QString& text) {
        Dialog().EditKeyFrames->setFocus();
        Dialog().EditKeyFrames->selectAll();
        QTest::keyClicks(Dialog().EditKeyFrames, text);
    }

    std::unique_ptr<TMainWindowFixture> FFixture;
};

// The volume of a source of the sound server in percent (of its first channel).
int ServerVolume(const QString& source) {
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("(\\d+)%"))
            .match(QString::fromStdString(Pactl("get-source-volume " + source.toStdString())));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

std::string DefaultSource() {
    return QString::fromStdString(Pactl("get-default-source")).trimmed().toStdString();
}

// The dialog with the private sound server, which it leaves as it found it: recording from
// "mic", every source at full volume.
class OptionDialogSound : public OptionDialog {
protected:
    void SetUp() override {
        REQUIRE_PULSE();
        OptionDialog::SetUp();
    }
    void TearDown() override {
        if (PulseServerAvailable()) RestoreServerState();
    }
    // Chooses the input line (or the item of another list) of the server's source Name (or
    // "(nothing)") as the user does, with the arrow keys on the closed list.
    void ChooseInput(const QString& name, QComboBox* list = nullptr) {
        if (!list) list = Dialog().AudioInput;
        const int item = name == "(nothing)" ? 0 : list->findData(name);
        ASSERT_GE(item, 0) << name.toStdString();
        list->setFocus();
        while (list->currentIndex() < item)
            QTest::keyClick(list, Qt::Key_Down);
        while (list->currentIndex() > item)
            QTest::keyClick(list, Qt::Key_Up);
    }
};

} // namespace

TEST_F(OptionDialog, QualityInThousands) {
    ASSERT_EQ(Recorder().CompressionQuality(), 10000);
    EXPECT_EQ(Dialog().VideoQuality->value(), 10);
    EXPECT_EQ(Dialog().LabelQuality->text(), "10");

    MoveTo(Dialog().VideoQuality, 4);
    EXPECT_EQ(Dialog().LabelQuality->text(), "4");
    EXPECT_EQ(Recorder().CompressionQuality(), 10000); // nothing before "OK"
    Ok();
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_EQ(Recorder().CompressionQuality(), 4000);
    Open();
    EXPECT_EQ(Dialog().VideoQuality->value(), 4);

    // The slider does not go down to 0, which would be no quality.
    MoveTo(Dialog().VideoQuality, 0);
    EXPECT_EQ(Dialog().VideoQuality->value(), 1);
    Ok();
    EXPECT_EQ(Recorder().CompressionQuality(), 1000);
}

TEST_F(OptionDialog, FullAutoModeTakesTheRecordIntervalFromThePlaybackRate) {
    ASSERT_TRUE(Dialog().AutoMode->isChecked());
    EXPECT_FALSE(Dialog().TrackBarRecord->isEnabled());
    ASSERT_EQ(Form().playbackRate->maximum(), 5);
    const int milliseconds[] = {1000, 500, 333, 250, 200};
    for (int fps = 1; fps <= 5; ++fps) {
        // The main window's slider applies at once, without "OK".
        MoveTo(Form().playbackRate, fps);
        EXPECT_EQ(Dialog().TrackBarRecord->value(), milliseconds[fps - 1]);
        EXPECT_EQ(Dialog().RecordIntervalLabel->text(),
                  QString("%1 Millisecond").arg(milliseconds[fps - 1]));
        EXPECT_EQ(Dialog().PlaybackRateLabel->text(), QString("%1 fps").arg(fps));
        EXPECT_EQ(Recorder().Record_MSPF(), milliseconds[fps - 1]);
        EXPECT_EQ(Recorder().PlayBack_FPS(), fps);
    }
}

TEST_F(OptionDialog, AutoModeSwitchWidensAndNarrowsThePlaybackSlider) {
    ClickOn(Dialog().AutoMode);
    ASSERT_FALSE(Dialog().AutoMode->isChecked());
    EXPECT_EQ(Form().playbackRate->minimum(), 1);
    EXPECT_EQ(Form().playbackRate->maximum(), 1000);
    EXPECT_TRUE(Dialog().TrackBarRecord->isEnabled());

    // Both rates are free now.
    Form().playbackRate->setValue(25);
    MoveTo(Dialog().TrackBarRecord, 40);
    EXPECT_EQ(Dialog().RecordIntervalLabel->text(), "40 Millisecond");
    Ok();
    EXPECT_EQ(Recorder().PlayBack_FPS(), 25);
    EXPECT_EQ(Recorder().Record_MSPF(), 40);

    // Back in full auto mode the rate is lowered to 5, which applies everything at once.
    Open();
    Form().playbackRate->setValue(25);
    ClickOn(Dialog().AutoMode);
    EXPECT_TRUE(Dialog().AutoMode->isChecked());
    EXPECT_EQ(Form().playbackRate->maximum(), 5);
    EXPECT_EQ(Form().playbackRate->value(), 5);
    EXPECT_FALSE(Dialog().TrackBarRecord->isEnabled());
    EXPECT_EQ(Recorder().PlayBack_FPS(), 5);
    EXPECT_EQ(Recorder().Record_MSPF(), 200);
}

// Showing the dialog, "OK" and "Cancel" leave the rates as the user set them, in full auto mode
// and without it.
TEST_F(OptionDialog, ShowingAndClosingKeepTheRates) {
    Form().playbackRate->setValue(4);
    Cancel();
    Open();
    EXPECT_EQ(Form().playbackRate->value(), 4);
    EXPECT_EQ(Dialog().TrackBarRecord->value(), 250);
    EXPECT_EQ(Dialog().RecordIntervalLabel->text(), "250 Millisecond");
    EXPECT_EQ(Dialog().PlaybackRateLabel->text(), "4 fps");
    Ok();
    EXPECT_EQ(Recorder().PlayBack_FPS(), 4);
    EXPECT_EQ(Recorder().Record_MSPF(), 250);

    Open();
    ClickOn(Dialog().AutoMode);
    Form().playbackRate->setValue(30);
    MoveTo(Dialog().TrackBarRecord, 33);
    Ok();
    for (const bool ok : {true, false}) {
        Open();
        EXPECT_EQ(Form().playbackRate->value(), 30);
        EXPECT_EQ(Dialog().TrackBarRecord->value(), 33);
        EXPECT_EQ(Dialog().RecordIntervalLabel->text(), "33 Millisecond");
        ok ? Ok() : Cancel();
        EXPECT_EQ(Recorder().PlayBack_FPS(), 30);
        EXPECT_EQ(Recorder().Record_MSPF(), 33);
    }
    // An interval moved but cancelled is not kept for the next showing.
    Open();
    MoveTo(Dialog().TrackBarRecord, 500);
    Cancel();
    Open();
    EXPECT_EQ(Dialog().TrackBarRecord->value(), 33);
}

TEST_F(OptionDialog, KeyFrames) {
    EXPECT_EQ(Dialog().EditKeyFrames->text(), "300");
    for (const auto& [text, frames] : {std::pair{"25", 25}, {"0", 0}, {"-7", -7}}) {
        TypeKeyFrames(text);
        Ok();
        EXPECT_EQ(Recorder().KeyFramesEvery(), frames) << text;
        Open();
        EXPECT_EQ(Dialog().EditKeyFrames->text(), text);
    }
}

TEST_F(OptionDialog, KeyFrameTextThatIsNoNumberKeepsTheDialogOpen) {
    TMessageBoxAnswerer boxes;
    MoveTo(Dialog().VideoQuality, 6);
    ClickOn(Dialog().AudioRecord);
    ClickOn(Dialog().AutoMode);
    MoveTo(Dialog().TrackBarRecord, 30);
    TypeKeyFrames("12x");
    Ok();
    EXPECT_EQ(boxes.Texts(), QStringList{"'12x' is not a valid integer value"});
    EXPECT_TRUE(Dialog().isVisible());
    // What comes before the key frames is written, nothing after them.
    EXPECT_EQ(Recorder().CompressionQuality(), 6000);
    EXPECT_EQ(Recorder().KeyFramesEvery(), 300);
    EXPECT_EQ(Recorder().Record_MSPF(), 1000);
    EXPECT_TRUE(Recorder().UseAudioRecord());

    TypeKeyFrames("12");
    Ok();
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_EQ(Recorder().KeyFramesEvery(), 12);
    EXPECT_EQ(Recorder().Record_MSPF(), 30);
    EXPECT_EQ(boxes.Texts().size(), 1);

    // Cancel leaves no bad text behind for the main window's slider to trip over.
    Open();
    TypeKeyFrames("none");
    Cancel();
    Form().playbackRate->setValue(40);
    EXPECT_EQ(Recorder().PlayBack_FPS(), 40);
    EXPECT_EQ(Recorder().KeyFramesEvery(), 12);
    EXPECT_EQ(boxes.Texts().size(), 1);
}

TEST_F(OptionDialog, CompressorChoiceAndItsDialogs) {
    TMessageBoxAnswerer boxes;
    ASSERT_GT(Dialog().VideoCompressor->count(), 1);
    EXPECT_EQ(Dialog().VideoCompressor->currentIndex(), 0);
    EXPECT_EQ(Dialog().VideoCompressor->currentText(), "H.264 / AVC (x264)");
    EXPECT_TRUE(Dialog().AboutB->isEnabled());
    EXPECT_TRUE(Dialog().ConfigB->isEnabled());

    // The x264 settings dialog is the compressor's own, shown over the options dialog.
    QString configureTitle;
    QTimer::singleShot(0, [&] {
        QWidget* shown = QApplication::activeModalWidget();
        ASSERT_NE(shown, nullptr);
        configureTitle = shown->windowTitle();
        EXPECT_EQ(shown->parentWidget(), &Dialog());
        static_cast<QDialog*>(shown)->reject();
    });
    ClickOn(Dialog().ConfigB);
    EXPECT_EQ(configureTitle, "Configure H.264");

    // The user chooses the next compressor: it has an about box and nothing to configure.
    Dialog().VideoCompressor->setFocus();
    QTest::keyClick(Dialog().VideoCompressor, Qt::Key_Down);
    ASSERT_EQ(Dialog().VideoCompressor->currentIndex(), 1);
    EXPECT_TRUE(Dialog().AboutB->isEnabled());
    EXPECT_FALSE(Dialog().ConfigB->isEnabled());
    ClickOn(Dialog().AboutB);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_TRUE(boxes.Shown()[0].Caption.startsWith("About "))
        << boxes.Shown()[0].Caption.toStdString();

    EXPECT_EQ(Recorder().SelectedCompressor(), 0);
    Ok();
    EXPECT_EQ(Recorder().SelectedCompressor(), 1);
    Open();
    EXPECT_EQ(Dialog().VideoCompressor->currentIndex(), 1);
    Cancel();

    // A choice beyond the list falls back to the first compressor.
    Recorder().SetSelectedCompressor(500);
    Open();
    EXPECT_EQ(Dialog().VideoCompressor->currentIndex(), 0);
    EXPECT_EQ(Recorder().SelectedCompressor(), 0);
}

TEST_F(OptionDialogSound, AudioRecordSwitchesTheAudioControls) {
    // The server's sources, then its recording destination; the one recorded from is chosen.
    QStringList inputs;
    for (int item = 0; item < Dialog().AudioInput->count(); ++item)
        inputs << Dialog().AudioInput->itemData(item).toString();
    EXPECT_EQ(inputs, (QStringList{"speaker.monitor", "mic", "mic48", "Recording Control"}));
    EXPECT_EQ(Dialog().AudioInput->currentData(), "mic");
    // Each is shown as the server describes it.
    EXPECT_EQ(Dialog().AudioInput->itemText(0), "Monitor of Null Output");
    EXPECT_EQ(Dialog().AudioFormat->count(), 20);
    EXPECT_EQ(Dialog().AudioFormat->currentIndex(), 2);
    EXPECT_EQ(Dialog().AudioFormat->currentText().toStdString(),
              Recorder().AudioFormatList().at(2));

    // The sound is on at first, and so are its controls, with the chosen line's volume.
    ASSERT_TRUE(Dialog().AudioRecord->isChecked());
    for (QWidget* control : std::initializer_list<QWidget*>{
             Dialog().AudioFormat, Dialog().AudioInput, Dialog().AudioVolume, Dialog().LabelVolume,
             Dialog().AudioFormatCaption, Dialog().AudioInputCaption, Dialog().AudioVolumeCaption})
        EXPECT_TRUE(control->isEnabled()) << control->metaObject()->className();
    EXPECT_EQ(Dialog().AudioVolume->value(), 100);

    ClickOn(Dialog().AudioRecord);
    for (QWidget* control : std::initializer_list<QWidget*>{
             Dialog().AudioFormat, Dialog().AudioInput, Dialog().AudioVolume, Dialog().LabelVolume,
             Dialog().AudioFormatCaption, Dialog().AudioInputCaption, Dialog().AudioVolumeCaption})
        EXPECT_FALSE(control->isEnabled()) << control->metaObject()->className();
    ASSERT_TRUE(Recorder().UseAudioRecord());
    Ok();
    EXPECT_FALSE(Recorder().UseAudioRecord());

    Open();
    ClickOn(Dialog().AudioRecord);
    for (QWidget* control : std::initializer_list<QWidget*>{
             Dialog().AudioFormat, Dialog().AudioInput, Dialog().AudioVolume, Dialog().LabelVolume})
        EXPECT_TRUE(control->isEnabled()) << control->metaObject()->className();
    // Another format, as the user picks it.
    Dialog().AudioFormat->setFocus();
    QTest::keyClick(Dialog().AudioFormat, Qt::Key_Down);
    Ok();
    EXPECT_TRUE(Recorder().UseAudioRecord());
    EXPECT_EQ(Recorder().AudioFormatIndex(), 3);
}

TEST_F(OptionDialogSound, InputLineAndItsVolumeActOnTheServerAtOnce) {
    Pactl("set-source-volume mic48 40%");
    Cancel();
    Open();
    ClickOn(Dialog().AudioRecord);
    ClickOn(Dialog().AudioRecord);
    ASSERT_TRUE(Dialog().AudioInput->isEnabled());

    ChooseInput("mic48");
    EXPECT_EQ(DefaultSource(), "mic48");
    EXPECT_EQ(Recorder().AudioInputIndex(), 2);
    EXPECT_TRUE(Dialog().AudioVolume->isEnabled());
    EXPECT_EQ(Dialog().AudioVolume->value(), 40);
    EXPECT_EQ(Dialog().LabelVolume->text(), "40");

    MoveTo(Dialog().AudioVolume, 70);
    EXPECT_EQ(ServerVolume("mic48"), 70);
    EXPECT_EQ(Dialog().LabelVolume->text(), "70");
    EXPECT_EQ(ServerVolume("mic"), 100);
    // "Cancel" undoes neither.
    Cancel();
    EXPECT_EQ(ServerVolume("mic48"), 70);
    EXPECT_EQ(DefaultSource(), "mic48");

    // Showing again finds the line and its volume on the server.
    Pactl("set-source-volume mic48 25%");
    Open();
    EXPECT_EQ(Dialog().AudioInput->currentData(), "mic48");
    EXPECT_EQ(Dialog().AudioVolume->value(), 25);
    EXPECT_EQ(ServerVolume("mic48"), 25);
}

// "Also record" lists the server's sources below "(nothing)"; its volume acts on the server
// at once, the choice and "Separate tracks" reach the recorder with "OK".
TEST_F(OptionDialogSound, AlsoRecordAndSeparateTracksSetTheRecorder) {
    TSecondSourceControls& second = *Dialog().SecondSource;
    Pactl("set-source-volume speaker.monitor 60%");
    Cancel();
    Open();
    // Enabled with the sound, as the other sound lists.
    EXPECT_TRUE(second.AlsoRecord->isEnabled());
    ClickOn(Dialog().AudioRecord);
    for (QWidget* control : std::initializer_list<QWidget*>{
             second.AlsoRecord, second.Volume, second.SeparateTracks, second.AlsoRecordCaption})
        EXPECT_FALSE(control->isEnabled()) << control->metaObject()->className();
    ClickOn(Dialog().AudioRecord);
    QStringList items;
    for (int item = 0; item < second.AlsoRecord->count(); ++item)
        items << second.AlsoRecord->itemData(item).toString();
    EXPECT_EQ(items, (QStringList{"", "speaker.monitor", "mic", "mic48"}));
    EXPECT_EQ(second.AlsoRecord->itemText(0), "(nothing)");
    EXPECT_EQ(second.AlsoRecord->itemText(1), "Monitor of Null Output");
    EXPECT_EQ(second.AlsoRecord->currentIndex(), 0);
    EXPECT_FALSE(second.Volume->isEnabled()) << "nothing has no volume";

    ChooseInput("speaker.monitor", second.AlsoRecord);
    EXPECT_TRUE(second.Volume->isEnabled());
    EXPECT_EQ(second.Volume->value(), 60);
    EXPECT_EQ(second.LabelVolume->text(), "60");
    MoveTo(second.Volume, 30);
    EXPECT_EQ(ServerVolume("speaker.monitor"), 30);
    EXPECT_EQ(second.LabelVolume->text(), "30");
    // The first source stays what it was.
    EXPECT_EQ(ServerVolume("mic"), 100);
    EXPECT_EQ(DefaultSource(), "mic");
    EXPECT_EQ(Dialog().AudioInput->currentData(), "mic");
    ClickOn(second.SeparateTracks);
    EXPECT_EQ(Recorder().SecondAudioInput(), "") << "not before OK";
    Ok();
    EXPECT_EQ(Recorder().SecondAudioInput(), "speaker.monitor");
    EXPECT_TRUE(Recorder().AudioTracksSeparate());

    // Showing again shows the recorder's choice; "(nothing)" takes it back.
    Open();
    EXPECT_EQ(second.AlsoRecord->currentData(), "speaker.monitor");
    EXPECT_TRUE(second.SeparateTracks->isChecked());
    ClickOn(Dialog().AudioRecord);
    ClickOn(Dialog().AudioRecord);
    ChooseInput("(nothing)", second.AlsoRecord);
    ClickOn(second.SeparateTracks);
    Ok();
    EXPECT_EQ(Recorder().SecondAudioInput(), "");
    EXPECT_FALSE(Recorder().AudioTracksSeparate());
}

// The screenshot for the eye shows the dialog as it draws itself: nothing covers it.
TEST_F(OptionDialogSound, Screenshot) {
    ClickOn(Dialog().AudioRecord);
    ClickOn(Dialog().AudioRecord);
    QTest::qWait(200);
    const QImage drawn = Dialog().grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage screen = TakeScreenshot("option_dialog.png").convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(screen.isNull());
    const QPoint origin = Dialog().mapToGlobal(QPoint(0, 0));
    ASSERT_TRUE(screen.rect().contains(QRect(origin, drawn.size())));
    long same = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            same += drawn.pixel(x, y) == screen.pixel(origin.x() + x, origin.y() + y);
    // A caret may blink between the two pictures.
    EXPECT_GT(same, 0.99 * drawn.width() * drawn.height());
}
