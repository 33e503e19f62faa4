// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/effects_dialog.h"

#include "app/centred_slider.h"
#include "app/radio_group.h"
#include "engine/orvane.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSlider>

namespace vidmora {

namespace {

// Builds the controls, records each check box and slider in a table with the recorder member or
// value indexes it drives, and connects the signals from those tables. A user's change runs a
// handler that writes straight to the recorder. Showing the dialog goes the other way, from
// recorder to controls, and sets off the same handlers wherever a control changes. The tables have
// to be complete before the signals are connected and must keep their order afterwards, since the
// connections hold positions in them.
constexpr int ClientWidth = 647;
constexpr int ClientHeight = 439;

// The indexes of SetFilterValue.
enum TFilterValueIndex : std::uint32_t {
    ColorNoiseIndex,
    MonoNoiseIndex,
    PosterizeIndex,
    RedColorIndex,
    GreenColorIndex,
    BlueColorIndex,
    SaturationIndex,
    DarknessIndex,
    BrightnessIndex,
    ContrastIndex,
};

// An untitled frame around one effect's controls, laid out in a grid.
QGridLayout* EffectGroup(QGridLayout* column, int row) {
    // Created without a parent; Qt gives it one when the column's layout becomes part of the
    // dialog's layout.
    auto* group = new QGroupBox;
    auto* layout = new QGridLayout(group);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setVerticalSpacing(2);
    column->addWidget(group, row, 0);
    return layout;
}

// A slider with its value label on the right, after an optional caption.
void AddSliderRow(QGridLayout* group, QSlider* slider, QLabel* label, const QString& caption = {}) {
    // The next free row, provided the check boxes were added first: one box in row 0 puts the
    // slider in row 1, the two noise boxes put it in row 2. The three colour sliders land in rows
    // 1 to 3.
    const int row = group->rowCount();
    if (!caption.isEmpty()) group->addWidget(new QLabel(caption), row, 0);
    group->addWidget(slider, row, 1);
    group->addWidget(label, row, 2);
}

} // namespace

// Works in a fixed order: create the controls, pair the exclusive boxes, lay everything out, and
// connect the signals last. Setting the start values therefore writes nothing to the recorder,
// whose settings stay as they are until the dialog is shown or used.
TfrmFilterEffects::TfrmFilterEffects(TOrvane& recorder, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      FRecorder(recorder) {
    setWindowTitle(QStringLiteral("Effects"));
    setFixedSize(ClientWidth, ClientHeight);

    UseBrightnessEffect = EffectBox(QStringLiteral("Use brightness effect"), UseBrightness);
    BrightnessTrackBar = EffectSlider(-2550, 255, 0, BrightnessLabel, {BrightnessIndex});
    UseContrastEffect = EffectBox(QStringLiteral("Use contrast effect"), UseContrast);
    ContrastTrackBar = EffectSlider(-255, 2550, 0, ContrastLabel, {ContrastIndex});
    UseDarknessEffect = EffectBox(QStringLiteral("Use darkness effect"), UseDarkness);
    DarknessTrackBar = EffectSlider(0, 255, 0, DarknessLabel, {DarknessIndex});
    UseSaturationEffect = EffectBox(QStringLiteral("Use saturation effect"), UseSaturation);
    // The start value 255 lies inside the range, so it sits mid-groove: 0 to 255 fill the left
    // half and 255 to 2550 the right.
    SaturationTrackBar = EffectSlider(0, 2550, 255, SaturationLabel, {SaturationIndex});
    UseColorNoiseEffect = EffectBox(QStringLiteral("Use color noise effect"), UseColorNoise);
    UseMonoNoiseEffect = EffectBox(QStringLiteral("Use mono noise effect"), UseMonoNoise);
    // One slider serves both noises; a move writes the same number to both indexes.
    NoiseTrackBar = EffectSlider(0, 255, 0, NoiseLabel, {ColorNoiseIndex, MonoNoiseIndex});
    UsePosterizeEffect = EffectBox(QStringLiteral("Use posterize effect"), UsePosterize);
    PosterizeTrackBar = EffectSlider(1, 500, 1, PosterizeLabel, {PosterizeIndex});
    UseColorAdjustEffect = EffectBox(QStringLiteral("Use color adjust effect"), UseColorAdjust);
    RedValueTrackBar = EffectSlider(-255, 255, 0, RedLabel, {RedColorIndex});
    GreenValueTrackBar = EffectSlider(-255, 255, 0, GreenLabel, {GreenColorIndex});
    BlueValueTrackBar = EffectSlider(-255, 255, 0, BlueLabel, {BlueColorIndex});
    UseScreenRotation = EffectBox(QStringLiteral("Use screen rotation"), UseRotateImage);
    // The captions have to stay in the order of TScreenRotate, because the click handler casts the
    // item index to that type.
    ScreenRotation =
        new TRadioGroup({},
                        {QStringLiteral("Rotate to left"), QStringLiteral("Rotate to right"),
                         QStringLiteral("Reverse"), QStringLiteral("Flip Horizontal"),
                         QStringLiteral("Flip Vertical")},
                        this, 2);
    ScreenRotation->SetItemIndex(RLeft);
    CheckGrayScale = EffectBox(QStringLiteral("Grayscale drawing"), UseGrayScale);
    CheckSepia = EffectBox(QStringLiteral("Sepia drawing"), UseSepia);
    CheckReverseColor = EffectBox(QStringLiteral("Reverse colors"), UseReverseColor);
    DefaultValueBtn = new QPushButton(QStringLiteral("Default Values"));
    OkBtn = new QPushButton(QStringLiteral("Ok"));
    OkBtn->setDefault(true);

    // The two noises and the two colour modes exclude each other.
    const auto setPartner = [this](QCheckBox* box, QCheckBox* partner) {
        for (TEffectBox& effect : FBoxes)
            if (effect.Box == box) effect.Partner = partner;
    };
    // Each pair is entered in both directions, so that checking either box clears the other.
    setPartner(UseColorNoiseEffect, UseMonoNoiseEffect);
    setPartner(UseMonoNoiseEffect, UseColorNoiseEffect);
    setPartner(CheckGrayScale, CheckSepia);
    setPartner(CheckSepia, CheckGrayScale);

    auto* left = new QGridLayout;
    auto* right = new QGridLayout;
    const auto plainGroup = [](QGridLayout* column, int row, QCheckBox* box, QSlider* slider,
                               QLabel* label) {
        QGridLayout* group = EffectGroup(column, row);
        group->addWidget(box, 0, 0, 1, 3);
        AddSliderRow(group, slider, label);
    };
    plainGroup(left, 0, UseBrightnessEffect, BrightnessTrackBar, BrightnessLabel);
    plainGroup(left, 1, UseContrastEffect, ContrastTrackBar, ContrastLabel);
    plainGroup(left, 2, UseDarknessEffect, DarknessTrackBar, DarknessLabel);
    plainGroup(left, 3, UseSaturationEffect, SaturationTrackBar, SaturationLabel);
    QGridLayout* noise = EffectGroup(left, 4);
    noise->addWidget(UseColorNoiseEffect, 0, 0, 1, 3);
    noise->addWidget(UseMonoNoiseEffect, 1, 0, 1, 3);
    AddSliderRow(noise, NoiseTrackBar, NoiseLabel);

    plainGroup(right, 0, UsePosterizeEffect, PosterizeTrackBar, PosterizeLabel);
    QGridLayout* colourAdjust = EffectGroup(right, 1);
    colourAdjust->addWidget(UseColorAdjustEffect, 0, 0, 1, 3);
    AddSliderRow(colourAdjust, RedValueTrackBar, RedLabel, QStringLiteral("Red :"));
    AddSliderRow(colourAdjust, GreenValueTrackBar, GreenLabel, QStringLiteral("Green :"));
    AddSliderRow(colourAdjust, BlueValueTrackBar, BlueLabel, QStringLiteral("Blue :"));
    QGridLayout* rotation = EffectGroup(right, 2);
    rotation->addWidget(UseScreenRotation, 0, 0);
    rotation->addWidget(ScreenRotation, 1, 0);
    QGridLayout* colourModes = EffectGroup(right, 3);
    colourModes->addWidget(CheckGrayScale, 0, 0);
    colourModes->addWidget(CheckSepia, 1, 0);
    colourModes->addWidget(CheckReverseColor, 2, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(DefaultValueBtn);
    buttons->addWidget(OkBtn);
    right->addLayout(buttons, 4, 0);
    // The button row takes the spare height, which keeps the groups above it compact.
    right->setRowStretch(4, 1);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(left, 1);
    layout->addLayout(right, 1);

    // The position is captured rather than a reference to the loop's element, and the entry is
    // looked up at each click.
    for (std::size_t i = 0; i < FBoxes.size(); ++i)
        connect(FBoxes[i].Box, &QCheckBox::toggled, this, [this, i] { EffectBoxClick(FBoxes[i]); });
    for (std::size_t i = 0; i < FSliders.size(); ++i)
        connect(FSliders[i].Slider, &QSlider::valueChanged, this,
                [this, i] { EffectSliderChange(FSliders[i]); });
    ScreenRotation->OnClick = [this] {
        FRecorder.FilterValues().SetTypeScreenRotate(
            static_cast<TScreenRotate>(ScreenRotation->ItemIndex()));
    };
    connect(DefaultValueBtn, &QPushButton::clicked, this, [this] { DefaultValueBtnClick(); });
    // Only closes the dialog; the changes have already reached the recorder.
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
}

QCheckBox* TfrmFilterEffects::EffectBox(const QString& caption, TUseFilter member) {
    auto* box = new QCheckBox(caption);
    // The partner starts as null and is filled in by the constructor for the boxes that have one.
    FBoxes.push_back({box, member, nullptr});
    return box;
}

// Fills in the caller's label pointer through the reference and records the slider in FSliders.
// The range -2550 to 255 around 0 gets a TCentredSlider; 0 to 255 starting at 0 gets a plain one,
// since its start is already an end.
QSlider* TfrmFilterEffects::EffectSlider(int min, int max, int start, QLabel*& label,
                                         std::vector<std::uint32_t> indexes) {
    // A range on both sides of the start value puts the start in the middle of the groove,
    // however unevenly the range lies around it.
    QSlider* slider = min < start && start < max ? new TCentredSlider(min, start, max)
                                                 : new QSlider(Qt::Horizontal);
    slider->setRange(min, max);
    slider->setValue(start);
    // Tick marks at the two ends only.
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(max - min);
    label = new QLabel(QString::number(start));
    // Reserves room for the text "-2550", so the slider beside it does not change width as the
    // number grows or shrinks.
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("-2550")));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FSliders.push_back({slider, label, std::move(indexes), start});
    return slider;
}

void TfrmFilterEffects::EffectBoxClick(const TEffectBox& effect) {
    if (!effect.Box->isChecked()) {
        FRecorder.SetUseFilters(FRecorder.UseFilters().Without(effect.Member));
        return;
    }
    // Unchecking the partner runs its own handler before this call returns. If mono noise is on
    // and colour noise gets checked, the nested call first takes UseMonoNoise out of the set; only
    // then is the set read again and UseColorNoise added. Reading the set before this line would
    // put the removed member back.
    if (effect.Partner) effect.Partner->setChecked(false);
    FRecorder.SetUseFilters(FRecorder.UseFilters().With(effect.Member));
}

void TfrmFilterEffects::EffectSliderChange(const TEffectSlider& effect) {
    const int position = effect.Slider->value();
    for (std::uint32_t index : effect.Indexes)
        FRecorder.FilterValues().SetFilterValue(index, position);
    effect.Label->setNum(position);
}

// The slider clamps to its range, and valueChanged stays silent when the value is the same, so the
// label is set here from the value the slider really took. A posterize value of 0, for instance,
// shows as 1.
void TfrmFilterEffects::LoadSlider(QSlider* slider, QLabel* label, int position) {
    slider->setValue(position);
    label->setNum(slider->value());
}

// toggled fires only if the state differs, so a box that already matches the recorder writes
// nothing.
void TfrmFilterEffects::LoadBox(QCheckBox* box, TUseFilter member) const {
    box->setChecked(FRecorder.UseFilters().Contains(member));
}

// Spontaneous show events come from the window system, such as on restoring a minimised window;
// those leave the controls alone.
void TfrmFilterEffects::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) FormShow();
    QDialog::showEvent(event);
}

// All values are copied before the first control is touched, because the handlers write to the
// recorder during loading. Moving the noise slider, for one, overwrites both noise values.
void TfrmFilterEffects::FormShow() {
    // Each box or slider that changes writes its value back through its handler; the order
    // keeps the exclusive pairs exclusive.
    const TFilterValueSet values = FRecorder.FilterValues().Snapshot();
    LoadBox(UseBrightnessEffect, UseBrightness);
    LoadSlider(BrightnessTrackBar, BrightnessLabel, values.ValueBrightness);
    LoadBox(UseContrastEffect, UseContrast);
    LoadSlider(ContrastTrackBar, ContrastLabel, values.ValueContrast);
    LoadBox(UseDarknessEffect, UseDarkness);
    LoadSlider(DarknessTrackBar, DarknessLabel, values.ValueDarkness);
    LoadBox(UseSaturationEffect, UseSaturation);
    LoadSlider(SaturationTrackBar, SaturationLabel, values.ValueSaturation);
    // If the dialog still shows mono noise while the recorder has colour noise, checking this box
    // clears the mono box, and the next line finds that one already right.
    LoadBox(UseColorNoiseEffect, UseColorNoise);
    LoadBox(UseMonoNoiseEffect, UseMonoNoise);
    // The slider can show only one of the two noise values: colour noise when its box is checked,
    // otherwise mono noise, also when both are off.
    LoadSlider(NoiseTrackBar, NoiseLabel,
               UseColorNoiseEffect->isChecked() ? values.ValueColorNoise : values.ValueMonoNoise);
    LoadBox(UsePosterizeEffect, UsePosterize);
    LoadSlider(PosterizeTrackBar, PosterizeLabel, values.ValuePosterize);
    LoadBox(UseColorAdjustEffect, UseColorAdjust);
    LoadSlider(RedValueTrackBar, RedLabel, values.ValueRedColor);
    LoadSlider(GreenValueTrackBar, GreenLabel, values.ValueGreenColor);
    LoadSlider(BlueValueTrackBar, BlueLabel, values.ValueBlueColor);
    LoadBox(UseScreenRotation, UseRotateImage);
    ScreenRotation->SetItemIndex(values.TypeScreenRotate);
    LoadBox(CheckGrayScale, UseGrayScale);
    LoadBox(CheckSepia, UseSepia);
    LoadBox(CheckReverseColor, UseReverseColor);
}

// Works through the controls, so the handlers carry each change to the recorder and the labels.
// Unchecking a box never touches its partner, so the order of the boxes does not matter.
void TfrmFilterEffects::DefaultValueBtnClick() {
    for (const TEffectSlider& effect : FSliders)
        effect.Slider->setValue(effect.DefaultPosition);
    ScreenRotation->SetItemIndex(RLeft);
    for (const TEffectBox& effect : FBoxes)
        effect.Box->setChecked(false);
}

} // namespace vidmora
