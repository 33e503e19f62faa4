// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/second_source_controls.h"

#include "app/sound_source_list.h"
#include "engine/orvane.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSlider>
#include <algorithm>

namespace vidmora {

namespace {

// The list's first item: no second source.
const QString Nothing = QStringLiteral("(nothing)");

} // namespace

// The widgets are made without a parent; the layout hands them to the widget it is installed on.
// Parent owns this object only.
TSecondSourceControls::TSecondSourceControls(TOrvane& recorder, QGridLayout& layout, int row,
                                             QObject* parent)
    : QObject(parent), FRecorder(recorder) {
    AlsoRecordCaption = new QLabel(QStringLiteral("Also record :"));
    AlsoRecord = new QComboBox;
    VolumeCaption = new QLabel(QStringLiteral("Also record volume :"));
    Volume = new QSlider(Qt::Horizontal);
    Volume->setRange(0, 100);
    LabelVolume = new QLabel;
    // Room for four digits, so the column does not shift as the number gains or loses one.
    LabelVolume->setMinimumWidth(
        LabelVolume->fontMetrics().horizontalAdvance(QStringLiteral("1000")));
    SeparateTracks = new QCheckBox(QStringLiteral("Separate tracks"));
    layout.addWidget(AlsoRecordCaption, row, 0);
    layout.addWidget(AlsoRecord, row, 1, 1, 2);
    layout.addWidget(VolumeCaption, row + 1, 0);
    layout.addWidget(Volume, row + 1, 1);
    layout.addWidget(LabelVolume, row + 1, 2);
    layout.addWidget(SeparateTracks, row + 2, 0, 1, 3);
    // Also runs LoadVolume on the still empty list: the current index is -1, entry becomes -2, and
    // the slider stays disabled at 0.
    SetEnabled(false);

    // The list reacts to the user only; the slider sets the source's volume at once.
    connect(AlsoRecord, &QComboBox::activated, this, [this] { LoadVolume(); });
    connect(Volume, &QSlider::valueChanged, this, [this](int percent) {
        LabelVolume->setNum(percent);
        if (AlsoRecord->currentIndex() > 0)
            FRecorder.SetAudioInputVolume(ChosenSoundSource(*AlsoRecord).toStdString(), percent);
    });
}

// Items follow the recorder's order directly after the "nothing" item, and LoadVolume's index
// arithmetic relies on that. Three entries in the recorder's list give items 0 to 2.
void TSecondSourceControls::Load() {
    AlsoRecord->clear();
    AlsoRecord->addItem(Nothing);
    const TGetAudioInfo& inputs = FRecorder.AudioInputInfo();
    // The last entry is the mixer's recording destination, no source of its own.
    if (!inputs.empty()) AddSoundSources(*AlsoRecord, inputs, inputs.size() - 1);
    // A chosen source that is no longer listed makes findData return -1, which is shown as item 0.
    // The recorder keeps its own choice until Apply.
    const int chosen =
        FRecorder.SecondAudioInput().empty()
            ? 0
            : AlsoRecord->findData(QString::fromStdString(FRecorder.SecondAudioInput()));
    AlsoRecord->setCurrentIndex(std::max(chosen, 0));
    SeparateTracks->setChecked(FRecorder.AudioTracksSeparate());
    // Choosing an item in code does not emit activated, so the volume has to be loaded here.
    LoadVolume();
}

// The volume is not passed on here, as the slider has already sent it. Item 0 becomes an empty
// name, which Load reads back as no second source.
void TSecondSourceControls::Apply() {
    FRecorder.SetSecondAudioInput(AlsoRecord->currentIndex() > 0
                                      ? ChosenSoundSource(*AlsoRecord).toStdString()
                                      : std::string());
    FRecorder.SetAudioTracksSeparate(SeparateTracks->isChecked());
}

// FEnabled is set first because LoadVolume reads it: the slider and its number need both the
// switch and a source that has a volume.
void TSecondSourceControls::SetEnabled(bool on) {
    FEnabled = on;
    for (QWidget* control : std::initializer_list<QWidget*>{AlsoRecordCaption, AlsoRecord,
                                                            VolumeCaption, SeparateTracks})
        control->setEnabled(on);
    LoadVolume();
}

void TSecondSourceControls::LoadVolume() {
    // Entry 0 of the recorder's sources is item 1 of the list.
    const int entry = AlsoRecord->currentIndex() - 1;
    const TGetAudioInfo& inputs = FRecorder.AudioInputInfo();
    // The range is tested before the entry is read: item 0 gives entry -1, and the recorder's list
    // may have become shorter than the one shown.
    const bool hasVolume =
        entry >= 0 && entry < static_cast<int>(inputs.size()) && inputs[entry].HasVolume;
    Volume->setEnabled(hasVolume && FEnabled);
    LabelVolume->setEnabled(hasVolume && FEnabled);
    // Moving the slider to the source's volume sets that volume again, unchanged.
    const QSignalBlocker quiet(Volume);
    Volume->setValue(hasVolume ? inputs[entry].Volume : 0);
    // With its signals blocked the slider does not update the number, so it is set here. It is
    // read back from the slider, which limits it to 0..100: a volume of 130 shows as 100.
    LabelVolume->setNum(Volume->value());
}

} // namespace vidmora
