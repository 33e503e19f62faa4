// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QSlider;

namespace vidmora {

class TOrvane;

// The options dialog's controls of a second sound source: "Also record" with the sound
// server's sources (or nothing), its volume, which acts on the server at once as the first
// source's does, and "Separate tracks". The choice and the switch reach the recorder through
// Apply.
class TSecondSourceControls : public QObject {
public:
    // Places the controls into Layout from row Row on, over three columns.
    TSecondSourceControls(TOrvane& recorder, QGridLayout& layout, int row, QObject* parent);

    QLabel *AlsoRecordCaption, *VolumeCaption;
    QComboBox* AlsoRecord;
    QSlider* Volume;
    QLabel* LabelVolume;
    QCheckBox* SeparateTracks;

    // Fills the list with the sources the recorder has just listed and shows its choice.
    void Load();
    void Apply();
    // With the sound switch: on lets the controls be used.
    void SetEnabled(bool on);

private:
    // The chosen source's volume, and whether the slider can be used.
    void LoadVolume();

    TOrvane& FRecorder;
    bool FEnabled = false;
};

} // namespace vidmora
