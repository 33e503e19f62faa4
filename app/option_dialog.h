// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;

namespace vidmora {

class TOrvane;
class TSecondSourceControls;

// The "Audio/Video Options" dialog: video compressor and quality, key frames, frame timing,
// and the audio switch, format, input line and its volume, and a second source recorded
// beside it. It is not modal. The playback
// rate is the main window's slider: in full auto mode it runs from 1 to 5 fps and the record
// interval follows it (1000 ms divided by the rate); otherwise it runs from 1 to 1000 and the
// record interval has a slider of its own. The input line and its volume act on the sound
// server at once; everything else reaches the recorder through ApplySettings.
class TfrmOption : public QDialog {
public:
    TfrmOption(TOrvane& recorder, QSlider& playbackBar, QWidget* parent);

    QGroupBox* Compressor;
    QComboBox* VideoCompressor;
    QPushButton *AboutB, *ConfigB;
    QSlider* VideoQuality;
    QLabel* LabelQuality;
    QCheckBox* AudioRecord;
    QLabel *AudioFormatCaption, *AudioInputCaption, *AudioVolumeCaption;
    QComboBox *AudioFormat, *AudioInput;
    QSlider* AudioVolume;
    QLabel* LabelVolume;
    // "Also record", its volume and "Separate tracks", below the sound controls.
    TSecondSourceControls* SecondSource;
    QGroupBox* FrameParameters;
    QCheckBox* AutoMode;
    QSlider* TrackBarRecord;
    QLabel* RecordIntervalLabel;
    QLineEdit* EditKeyFrames;
    QLabel* PlaybackRateLabel;
    // The seconds a replay keeps, and the key that saves it (a key text such as "Alt+F10").
    QSpinBox* ReplaySecondsBox;
    QLineEdit* ReplayKeyEdit;
    QPushButton *OkButton, *CancelButton;

    // Fills the dialog from the recorder; the rates keep their values.
    void LoadSettings();
    // Writes the dialog into the recorder. False when the key frame text is not a whole
    // number (the compressor and quality are written then, nothing after them), or the replay
    // key names no key (everything else is written).
    bool ApplySettings();
    // Computes the record interval and the playback rate, shows them and the quality and
    // volume, and sets the chosen input line's volume.
    void UpdateRates();
    void UpdateCompressorButtons();
    int ReplaySeconds() const;
    int RecordMSPF() const { return FRecordMSPF; }
    // Runs once ApplySettings has written the rates into the recorder.
    std::function<void()> OnApplied;
    int PlaybackFPS() const { return FPlaybackFPS; }

    // "OK": applies and hides; a bad key frame text is reported and the dialog stays open.
    void OkButtonClick();
    // "Cancel" and Esc: hides. The key frame text goes back to the recorder's, so that the
    // main window's playback slider, which applies the dialog, is not held up by a bad one.
    void reject() override;
    void AutoModeClick();
    void AudioRecordClick();
    void AudioInputClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Enables the volume slider at the selected line's volume when the line has a volume
    // control and Enable allows it; otherwise sets it to 0 and disables it.
    void LoadInputVolume(bool enable);

    TOrvane& FRecorder;
    QSlider& FPlaybackBar;
    int FRecordMSPF = 0;
    int FPlaybackFPS = 0;
};

} // namespace vidmora
