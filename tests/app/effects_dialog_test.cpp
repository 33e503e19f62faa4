// SPDX-License-Identifier: GPL-3.0-or-later
// The effects dialog on the test display: its boxes and sliders write the recorder's
// effects at once, and a recording made after a choice in the dialog shows it.
#include "app/effects_dialog.h"
#include "app/radio_group.h"
#include "app_fixture.h"
#include "media_tools.h"
#include "test_window.h"
#include "user_clicks.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vidmora;

namespace {

// A recorder and its effects dialog, shown (which loads the dialog from the recorder).
class EffectsDialog : public testing::Test {
protected:
    void SetUp() override {
        REQUIRE_DISPLAY();
        // Built but not shown, so a test can first put the recorder into the state that Show is to
        // load.
        FDialog = std::make_unique<TfrmFilterEffects>(FRecorder, nullptr);
    }
    void Show() {
        FDialog->show();
        QApplication::processEvents();
    }
    // Finds the item by the caption the user reads, independent of its position in the group. An
    // unknown caption marks the test as failed and gives null, without ending the test.
    QAbstractButton* RotationItem(const QString& caption) {
        for (QRadioButton* button : FDialog->ScreenRotation->findChildren<QRadioButton*>())
            if (button->text() == caption) return button;
        ADD_FAILURE() << "no item " << caption.toStdString();
        return nullptr;
    }

    // Declared before FDialog and therefore destroyed after it: the dialog works on this recorder
    // for its whole life.
    TOrvane FRecorder;
    std::unique_ptr<TfrmFilterEffects> FDialog;
};

} // namespace

TEST_F(EffectsDialog, ExclusivePairsKeepOneOfTheirTwoMembers) {
    Show();
    struct Pair {
        QCheckBox* First;
        TUseFilter FirstMember;
        QCheckBox* Second;
        TUseFilter SecondMember;
    };
    for (const Pair& pair :
         {Pair{FDialog->CheckGrayScale, UseGrayScale, FDialog->CheckSepia, UseSepia},
          Pair{FDialog->UseColorNoiseEffect, UseColorNoise, FDialog->UseMonoNoiseEffect,
               UseMonoNoise}}) {
        SCOPED_TRACE(pair.First->text().toStdString());
        ClickOn(pair.First);
        EXPECT_TRUE(FRecorder.UseFilters().Contains(pair.FirstMember));
        ClickOn(pair.Second);
        // The second click has to clear the first member in both places, the box on the dialog and
        // the recorder's set; either could go wrong alone.
        EXPECT_FALSE(pair.First->isChecked());
        EXPECT_TRUE(pair.Second->isChecked());
        EXPECT_FALSE(FRecorder.UseFilters().Contains(pair.FirstMember));
        EXPECT_TRUE(FRecorder.UseFilters().Contains(pair.SecondMember));
        // Clicking the checked member again leaves the pair with neither, so at most one is on,
        // not exactly one.
        ClickOn(pair.Second);
        EXPECT_FALSE(FRecorder.UseFilters().Contains(pair.SecondMember));
    }
    // The other boxes are plain switches that leave the rest alone.
    ClickOn(FDialog->CheckReverseColor);
    ClickOn(FDialog->UseBrightnessEffect);
    // The whole set is compared, which also shows that the pairs above left nothing behind.
    EXPECT_EQ(FRecorder.UseFilters(), (TUseFilters{UseReverseColor, UseBrightness}));
    ClickOn(FDialog->CheckReverseColor);
    EXPECT_EQ(FRecorder.UseFilters(), TUseFilters{UseBrightness});
}

TEST_F(EffectsDialog, SlidersWriteTheirValuesAndLabels) {
    Show();
    // One slider serves both kinds of noise, so a single move must write 40 to two values.
    FDialog->NoiseTrackBar->setValue(40);
    EXPECT_EQ(FRecorder.FilterValues().ValueColorNoise(), 40);
    EXPECT_EQ(FRecorder.FilterValues().ValueMonoNoise(), 40);
    EXPECT_EQ(FDialog->NoiseLabel->text(), "40");

    // The brightness slider reaches -2550 at its left end, the contrast slider 2550 at its
    // right end, as the user moves them.
    FDialog->BrightnessTrackBar->setFocus();
    // Home and End jump to the slider's minimum and maximum, so the expected numbers also pin its
    // range, which is lopsided: -2550 to 255 here and -255 to 2550 for contrast.
    QTest::keyClick(FDialog->BrightnessTrackBar, Qt::Key_Home);
    EXPECT_EQ(FRecorder.FilterValues().ValueBrightness(), -2550);
    EXPECT_EQ(FDialog->BrightnessLabel->text(), "-2550");
    QTest::keyClick(FDialog->BrightnessTrackBar, Qt::Key_End);
    EXPECT_EQ(FRecorder.FilterValues().ValueBrightness(), 255);
    FDialog->ContrastTrackBar->setFocus();
    QTest::keyClick(FDialog->ContrastTrackBar, Qt::Key_End);
    EXPECT_EQ(FRecorder.FilterValues().ValueContrast(), 2550);
    EXPECT_EQ(FDialog->ContrastLabel->text(), "2550");
    QTest::keyClick(FDialog->ContrastTrackBar, Qt::Key_Home);
    EXPECT_EQ(FRecorder.FilterValues().ValueContrast(), -255);

    // Each slider is paired with the getter of the value it should write; the getter is called on
    // the recorder's values inside the loop.
    const std::pair<QSlider*, int (TFilterValues::*)() const> sliders[] = {
        {FDialog->DarknessTrackBar, &TFilterValues::ValueDarkness},
        {FDialog->SaturationTrackBar, &TFilterValues::ValueSaturation},
        {FDialog->PosterizeTrackBar, &TFilterValues::ValuePosterize},
        {FDialog->RedValueTrackBar, &TFilterValues::ValueRedColor},
        {FDialog->GreenValueTrackBar, &TFilterValues::ValueGreenColor},
        {FDialog->BlueValueTrackBar, &TFilterValues::ValueBlueColor},
    };
    // Raised before each use, so darkness gets 8, saturation 9, and so on up to 13 for blue. As no
    // two sliders share a number, one wired to another's value is noticed.
    int position = 7;
    for (const auto& [slider, value] : sliders) {
        slider->setValue(++position);
        EXPECT_EQ((FRecorder.FilterValues().*value)(), position);
    }
}

// Each slider's start value sits in the middle of its groove, however unevenly its range
// lies around it: a click in the middle gives the start value, the ends give the range's ends,
// and the handle is drawn where a click would put its value.
TEST_F(EffectsDialog, TheStartValueSitsInTheMiddleOfTheGroove) {
    Show();
    const struct {
        QSlider* Slider;
        int (TFilterValues::*Value)() const;
        int Minimum, Start, Maximum;
    } sliders[] = {
        {FDialog->BrightnessTrackBar, &TFilterValues::ValueBrightness, -2550, 0, 255},
        {FDialog->ContrastTrackBar, &TFilterValues::ValueContrast, -255, 0, 2550},
        {FDialog->SaturationTrackBar, &TFilterValues::ValueSaturation, 0, 255, 2550},
        {FDialog->RedValueTrackBar, &TFilterValues::ValueRedColor, -255, 0, 255},
    };
    for (const auto& slider : sliders) {
        SCOPED_TRACE(slider.Minimum);
        const QRect groove = slider.Slider->rect();
        // Returns what the recorder holds after the click, so both the mapping from pixel to value
        // and the write to the recorder are tested.
        const auto clickAt = [&](int x) {
            QTest::mouseClick(slider.Slider, Qt::LeftButton, {}, QPoint(x, groove.center().y()));
            return (FRecorder.FilterValues().*slider.Value)();
        };
        EXPECT_EQ(clickAt(groove.left()), slider.Minimum);
        // QRect's right() is the last column inside the rectangle, so the outermost pixel that can
        // be clicked must already give the exact maximum.
        EXPECT_EQ(clickAt(groove.right()), slider.Maximum);
        // One pixel spans several values, so the middle may miss by a hundredth of the range:
        // about 28 for brightness (2805 values wide), about 5 for red (510).
        EXPECT_NEAR(clickAt(groove.center().x()), slider.Start,
                    (slider.Maximum - slider.Minimum) / 100.0);
        // A quarter of the way stays on the lower side, three quarters on the upper side.
        const int lower = clickAt(groove.left() + groove.width() / 4);
        // An evenly divided groove would fail here. For contrast a quarter of the way would be
        // -255 + 2805 / 4, about 446, which is above the start value 0; for brightness three
        // quarters would be about -446, still below it.
        EXPECT_GT(lower, slider.Minimum);
        EXPECT_LT(lower, slider.Start);
        const int upper = clickAt(groove.left() + groove.width() * 3 / 4);
        EXPECT_GT(upper, slider.Start);
        EXPECT_LT(upper, slider.Maximum);

        // At the start value its handle and groove look as a plain slider's do halfway, but
        // for shades that follow whether the window is active (the tick marks below differ
        // in colour): a handle elsewhere differs by whole colours.
        slider.Slider->setValue(slider.Start);
        // The comparison slider never has the focus, so a focus mark on this one would count as a
        // difference.
        slider.Slider->clearFocus();
        // A plain slider with the range 0 to 2 at 1 stands exactly halfway. It takes over the size
        // and tick position of the tested one, so the two images can be compared pixel by pixel.
        QSlider halfway(Qt::Horizontal);
        halfway.setRange(0, 2);
        halfway.setValue(1);
        halfway.setTickPosition(slider.Slider->tickPosition());
        halfway.setTickInterval(2);
        halfway.resize(slider.Slider->size());
        const QImage drawn = slider.Slider->grab().toImage(), expected = halfway.grab().toImage();
        // Fatal, because the loops below read both images with the coordinates of the first.
        ASSERT_EQ(drawn.size(), expected.size());
        int unlike = 0;
        // Only the upper three fifths are compared, which leaves out the tick marks: of 30 rows,
        // rows 0 to 17.
        for (int y = 0; y < drawn.height() * 3 / 5; ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QColor a = drawn.pixelColor(x, y), b = expected.pixelColor(x, y);
                // Adds 1 when the differences of the three channels sum to more than 120. A shade
                // off by 40 in each channel makes exactly 120 and still passes; 41 in each makes
                // 123 and counts.
                unlike += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                              std::abs(a.blue() - b.blue()) >
                          120;
            }
        EXPECT_EQ(unlike, 0);
    }
}

TEST_F(EffectsDialog, ShowingLoadsEveryControlFromTheRecorder) {
    FRecorder.SetUseFilters({UseDarkness, UseMonoNoise, UseColorAdjust, UseRotateImage, UseSepia});
    // A reference, not a copy: later writes through it reach the recorder, and later reads see
    // whatever the dialog has written.
    TFilterValues& values = FRecorder.FilterValues();
    values.SetFilterValue(7, 30);  // darkness
    values.SetFilterValue(9, 100); // contrast
    values.SetFilterValue(1, 12);  // mono noise
    values.SetFilterValue(3, -20); // red
    values.SetFilterValue(5, 200); // blue
    values.SetTypeScreenRotate(RHorizontal);
    Show();

    EXPECT_TRUE(FDialog->UseDarknessEffect->isChecked());
    EXPECT_EQ(FDialog->DarknessTrackBar->value(), 30);
    EXPECT_EQ(FDialog->DarknessLabel->text(), "30");
    // Contrast was given a value but not switched on. The slider must show the 100 all the same,
    // so box and value are loaded independently.
    EXPECT_FALSE(FDialog->UseContrastEffect->isChecked());
    EXPECT_EQ(FDialog->ContrastTrackBar->value(), 100);
    EXPECT_EQ(FDialog->ContrastLabel->text(), "100");
    EXPECT_TRUE(FDialog->UseMonoNoiseEffect->isChecked());
    EXPECT_FALSE(FDialog->UseColorNoiseEffect->isChecked());
    EXPECT_EQ(FDialog->NoiseTrackBar->value(), 12);
    EXPECT_TRUE(FDialog->UseColorAdjustEffect->isChecked());
    EXPECT_EQ(FDialog->RedValueTrackBar->value(), -20);
    EXPECT_EQ(FDialog->RedLabel->text(), "-20");
    // Green, like saturation and posterize below, was not set in this test, so these checks expect
    // the default values.
    EXPECT_EQ(FDialog->GreenValueTrackBar->value(), 0);
    EXPECT_EQ(FDialog->GreenLabel->text(), "0");
    EXPECT_EQ(FDialog->BlueValueTrackBar->value(), 200);
    EXPECT_TRUE(FDialog->UseScreenRotation->isChecked());
    EXPECT_EQ(FDialog->ScreenRotation->ItemIndex(), RHorizontal);
    EXPECT_TRUE(FDialog->CheckSepia->isChecked());
    EXPECT_FALSE(FDialog->CheckGrayScale->isChecked());
    EXPECT_EQ(FDialog->SaturationTrackBar->value(), 255);
    EXPECT_EQ(FDialog->PosterizeLabel->text(), "1");

    // Loading writes nothing new: the recorder holds what it held.
    EXPECT_EQ(FRecorder.UseFilters(),
              (TUseFilters{UseDarkness, UseMonoNoise, UseColorAdjust, UseRotateImage, UseSepia}));
    // Setting a slider while loading could write back through its change handler; values still
    // equal to those set above show that this did no harm.
    EXPECT_EQ(values.ValueDarkness(), 30);
    EXPECT_EQ(values.ValueContrast(), 100);
    EXPECT_EQ(values.ValueRedColor(), -20);
    EXPECT_EQ(values.TypeScreenRotate(), RHorizontal);

    // A second showing follows the recorder's later changes.
    FDialog->hide();
    FRecorder.SetUseFilters({UseColorNoise});
    values.SetFilterValue(0, 90);
    values.SetFilterValue(3, 0);
    // Hidden beforehand because show() does nothing on a visible window, and it is the showing
    // that loads the controls.
    Show();
    EXPECT_TRUE(FDialog->UseColorNoiseEffect->isChecked());
    EXPECT_FALSE(FDialog->UseMonoNoiseEffect->isChecked());
    EXPECT_FALSE(FDialog->UseColorAdjustEffect->isChecked());
    EXPECT_FALSE(FDialog->CheckSepia->isChecked());
    // The mono value was set to 12 and the colour value to 90. With colour noise now switched on,
    // the shared slider has to show 90.
    EXPECT_EQ(FDialog->NoiseTrackBar->value(), 90);
    EXPECT_EQ(FDialog->RedLabel->text(), "0");
    EXPECT_EQ(FRecorder.UseFilters(), TUseFilters{UseColorNoise});
}

TEST_F(EffectsDialog, RotationItemsAndDefaultValues) {
    Show();
    ClickOn(RotationItem("Flip Vertical"));
    EXPECT_EQ(FRecorder.FilterValues().TypeScreenRotate(), RVertical);
    // Choosing a direction only stores it; the rotation takes part in the filters once its own box
    // is checked.
    EXPECT_FALSE(FRecorder.UseFilters().Contains(UseRotateImage));
    ClickOn(RotationItem("Rotate to right"));
    EXPECT_EQ(FRecorder.FilterValues().TypeScreenRotate(), RRight);

    // Each box is clicked once from the unchecked state. In an exclusive pair the later click
    // clears the earlier member, so the set ends up filled but not complete.
    for (QCheckBox* box : FDialog->findChildren<QCheckBox*>())
        ClickOn(box);
    // Moves every slider close to its lower end, brightness for example to -2547, so that the
    // reset has something to undo.
    for (QSlider* slider : FDialog->findChildren<QSlider*>())
        slider->setValue(slider->minimum() + 3);
    // Without these two checks the reset below could pass merely because nothing had been changed.
    EXPECT_FALSE(FRecorder.UseFilters().Empty());
    EXPECT_FALSE(FRecorder.FilterValues().Snapshot() == TFilterValueSet{});

    ClickOn(FDialog->DefaultValueBtn);
    EXPECT_TRUE(FRecorder.UseFilters().Empty());
    const TFilterValueSet values = FRecorder.FilterValues().Snapshot();
    EXPECT_EQ(values, TFilterValueSet{});
    // Spelled out although the whole set was compared: that comparison would follow a changed
    // default in TFilterValueSet, while these numbers would not.
    EXPECT_EQ(values.ValueSaturation, 255);
    EXPECT_EQ(values.ValuePosterize, 1);
    // The test chose RRight above, so the reset must bring the direction back as well.
    EXPECT_EQ(values.TypeScreenRotate, RLeft);
    // The reset has to reach the controls too, not just the recorder, or the dialog would show
    // choices that no longer apply.
    for (QCheckBox* box : FDialog->findChildren<QCheckBox*>())
        EXPECT_FALSE(box->isChecked()) << box->text().toStdString();
    EXPECT_EQ(FDialog->SaturationLabel->text(), "255");
    EXPECT_EQ(FDialog->BlueLabel->text(), "0");
}

TEST(EffectsDialogRecording, SepiaAndReverseChosenInTheDialogAreInTheSavedFile) {
    REQUIRE_DISPLAY();
    TMainWindowFixture fixture;
    TfrmMain& form = fixture.Form();
    // Keeps a message box from blocking the recording; the texts it collects explain a failed save
    // further down.
    TMessageBoxAnswerer boxes;
    // Left half blue, right half white; recorded uncompressed at 24 bits, nothing drawn on it.
    const TRect area{200, 160, 160, 80};
    const TTestWindow window(area, {0x0000FF, 0xFFFFFF});
    form.recordType->setCurrentIndex(0);
    form.colourDepth->setFocus();
    // Steps the list by one with the keyboard, as a user would; the assertion then makes sure the
    // step landed on 24 bits before the pixel checks rely on it.
    QTest::keyClick(form.colourDepth, Qt::Key_Down);
    ASSERT_EQ(form.Orvane().Colors(), pf24bit);
    // The mouse pointer or a time stamp inside the area would put other colours among the two that
    // are checked.
    form.recordCursor->setChecked(false);
    form.timeStampOn->setChecked(false);
    form.regionType->SetItemIndex(3);
    form.areaTop->setText(QString::number(area.Top));
    form.areaLeft->setText(QString::number(area.Left));
    form.areaWidth->setText(QString::number(area.Width));
    form.areaHeight->setText(QString::number(area.Height));
    // Called once the four fields are filled in, so the complete rectangle is there when the
    // choice takes effect.
    form.regionTypeClicked();
    form.Orvane().SetUseAudioRecord(false);
    const QString folder = fixture.Home() + "/effects/";
    QDir().mkpath(folder);
    form.storageFolder->setText(folder);

    // The dialog is not modal: the window's commands stay at hand while it is open.
    ClickOn(form.openEffects);
    TfrmFilterEffects& dialog = form.FilterEffects();
    ASSERT_TRUE(dialog.isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ClickOn(dialog.CheckSepia);
    ClickOn(dialog.UseScreenRotation);
    // The direction has to be picked as well as switched on: its default is RLeft, not the half
    // turn the pixel checks expect.
    for (QRadioButton* button : dialog.ScreenRotation->findChildren<QRadioButton*>())
        if (button->text() == "Reverse") ClickOn(button);
    TakeScreenshot("effects_dialog.png");
    ClickOn(dialog.OkBtn);
    ASSERT_FALSE(dialog.isVisible());
    // Closing with OK must leave exactly the two choices made, with no other effect switched on.
    ASSERT_EQ(form.Orvane().UseFilters(), (TUseFilters{UseSepia, UseRotateImage}));

    form.startRecordingClicked();
    ASSERT_TRUE(WaitUntil([&] { return form.Orvane().CapturedFrames() >= 2; }));
    form.stopRecordingClicked();
    // Waits for both signs of the end: the recorder's thread has finished and the window has made
    // its start button available again. Saving gets 30 seconds, twice the usual limit.
    ASSERT_TRUE(WaitUntil(
        [&] { return !form.Orvane().ThreadRunning() && form.startRecording->isEnabled(); }, 30000));
    ASSERT_TRUE(form.Orvane().SaveSucceeded()) << boxes.Texts().join(" | ").toStdString();

    const std::string frame = Decode(form.FLastFile, "v", "-frames:v 1 -f rawvideo -pix_fmt rgb24");
    // Raw rgb24 has three bytes per pixel and no padding between rows, so 160 by 80 pixels make
    // 38400 bytes. Fatal, because the lookup below does not check its bounds.
    ASSERT_EQ(frame.size(), static_cast<std::size_t>(area.Width * area.Height * 3));
    // Pixel (20, 10) starts at byte (10 * 160 + 20) * 3 = 4860. The bytes are read as unsigned,
    // since a plain char may be signed and would turn 255 into -1.
    const auto pixel = [&](int x, int y) {
        const auto* rgb =
            reinterpret_cast<const unsigned char*>(frame.data()) + (y * area.Width + x) * 3;
        return std::array<int, 3>{rgb[0], rgb[1], rgb[2]};
    };
    // Turned half way round, the white half is on the left; the blue half is a sepia brown.
    for (int y : {10, 40, 70}) {
        // The half turn takes column 20 from column 139, in the white half, and column 140 from
        // column 19, in the blue half. Both lie far from the seam at 80. White must come through
        // the sepia effect unchanged.
        EXPECT_EQ(pixel(20, y), (std::array<int, 3>{255, 255, 255}));
        const auto brown = pixel(140, y);
        // Only the order of the channels and a dark blue channel are required, so the exact tint
        // of the sepia may vary.
        EXPECT_GT(brown[0], brown[1]);
        EXPECT_GT(brown[1], brown[2]);
        EXPECT_LT(brown[2], 128);
    }
}
