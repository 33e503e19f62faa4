// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/option_dialog.h"

#include "app/message_boxes.h"
#include "app/second_source_controls.h"
#include "app/sound_source_list.h"
#include "engine/orvane.h"
#include "engine/playback_speed.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vidmora {

namespace {

// Builds the options dialog and moves values between its controls and the recorder. LoadSettings
// fills the controls each time the program shows the dialog, and ApplySettings writes them back on
// OK. Between the two, slider moves run UpdateRates, which derives the record interval and
// playback rate, refreshes the labels and sends the input volume straight to the recorder. The
// playback rate comes from a slider outside the dialog, whose range AutoModeClick changes. Several
// handlers set controls whose signals call other handlers, so the order of the steps matters.
constexpr int ClientWidth = 439;
// With the three rows of the second sound source.
constexpr int ClientHeight = 523;
constexpr int AutoModeMaxFPS = 5;
constexpr int ManualModeMaxFPS = 1000;

QStringList Items(const std::vector<std::string>& texts) {
    QStringList items;
    for (const std::string& text : texts)
        items << QString::fromStdString(text);
    return items;
}

// Replaces a list's items; the list keeps no selection.
void SetItems(QComboBox* list, const std::vector<std::string>& texts) {
    list->clear();
    list->addItems(Items(texts));
    // Adding items to an empty combo box selects the first one, so the selection is cleared last.
    // The caller then sets the index it wants.
    list->setCurrentIndex(-1);
}

QLabel* CentredLabel() {
    auto* label = new QLabel;
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

// The recorder and the playback slider are held by reference and not owned, so both must outlive
// the dialog. Initial values are set before the signals are connected, which keeps construction
// from running the handlers.
TfrmOption::TfrmOption(TOrvane& recorder, QSlider& playbackBar, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      FRecorder(recorder), FPlaybackBar(playbackBar) {
    setWindowTitle(QStringLiteral("Audio/Video Options"));
    setFixedSize(ClientWidth, ClientHeight);

    // The controls are created without a parent. Adding them to a layout installed on a group box
    // or on the dialog gives them one, and that parent then deletes them.
    Compressor = new QGroupBox(QStringLiteral("Video / Audio Settings"));
    VideoCompressor = new QComboBox;
    AboutB = new QPushButton(QStringLiteral("About"));
    ConfigB = new QPushButton(QStringLiteral("Configure"));
    VideoQuality = new QSlider(Qt::Horizontal);
    // 0 would be no quality at all, which the recorder refuses.
    VideoQuality->setRange(1, 10);
    VideoQuality->setValue(10);
    VideoQuality->setTickPosition(QSlider::TicksBelow);
    VideoQuality->setTickInterval(1);
    VideoQuality->setPageStep(1);
    LabelQuality = new QLabel;
    AudioRecord = new QCheckBox(QStringLiteral("Audio record"));
    AudioRecord->setChecked(true);
    AudioFormatCaption = new QLabel(QStringLiteral("Audio format :"));
    AudioFormat = new QComboBox;
    AudioInputCaption = new QLabel(QStringLiteral("Audio input :"));
    AudioInput = new QComboBox;
    AudioVolumeCaption = new QLabel(QStringLiteral("Audio input volume :"));
    AudioVolume = new QSlider(Qt::Horizontal);
    AudioVolume->setRange(0, 100);
    AudioVolume->setValue(0);
    LabelVolume = new QLabel;
    AudioVolume->setEnabled(false);
    LabelVolume->setEnabled(false);
    // Reserves room for the widest text, so the sliders beside these labels do not change length
    // as the numbers gain or lose digits.
    for (QLabel* label : {LabelQuality, LabelVolume})
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("1000")));

    auto* compressorLayout = new QGridLayout(Compressor);
    auto* codecs = new QHBoxLayout;
    codecs->addWidget(new QLabel(QStringLiteral("Video codecs :")));
    codecs->addStretch();
    codecs->addWidget(AboutB);
    codecs->addWidget(ConfigB);
    compressorLayout->addLayout(codecs, 0, 0, 1, 3);
    compressorLayout->addWidget(VideoCompressor, 1, 0, 1, 3);
    compressorLayout->addWidget(new QLabel(QStringLiteral("Video output quality :")), 3, 0);
    compressorLayout->addWidget(VideoQuality, 3, 1);
    compressorLayout->addWidget(LabelQuality, 3, 2);
    compressorLayout->addWidget(AudioRecord, 4, 0, 1, 3);
    compressorLayout->addWidget(AudioFormatCaption, 5, 0);
    compressorLayout->addWidget(AudioFormat, 5, 1, 1, 2);
    compressorLayout->addWidget(AudioInputCaption, 6, 0);
    compressorLayout->addWidget(AudioInput, 6, 1, 1, 2);
    compressorLayout->addWidget(AudioVolumeCaption, 7, 0);
    compressorLayout->addWidget(AudioVolume, 7, 1);
    compressorLayout->addWidget(LabelVolume, 7, 2);
    // Row 8 is the first free row of this grid; rows 0 to 7 hold the dialog's own controls. A new
    // row above must move this number too.
    SecondSource = new TSecondSourceControls(recorder, *compressorLayout, 8, this);
    compressorLayout->setColumnStretch(1, 1);

    FrameParameters = new QGroupBox(QStringLiteral("Video frame parameters :"));
    AutoMode = new QCheckBox(QStringLiteral("Full auto mode (Synchronize  RecordTime / PlayTime)"));
    AutoMode->setChecked(true);
    TrackBarRecord = new QSlider(Qt::Horizontal);
    // In milliseconds per frame, matching the "1 Millisecond" and "1 Second" captions under the
    // ends of the slider.
    TrackBarRecord->setRange(1, 1000);
    TrackBarRecord->setValue(2);
    RecordIntervalLabel = CentredLabel();
    EditKeyFrames = new QLineEdit;
    EditKeyFrames->setMaximumWidth(60);
    PlaybackRateLabel = CentredLabel();

    auto* frameLayout = new QGridLayout(FrameParameters);
    frameLayout->addWidget(AutoMode, 0, 0, 1, 2);
    frameLayout->addWidget(new QLabel(QStringLiteral("Delay every frames :")), 1, 0, 1, 2);
    frameLayout->addWidget(TrackBarRecord, 2, 0, 1, 2);
    frameLayout->addWidget(new QLabel(QStringLiteral("1 Millisecond")), 3, 0);
    auto* oneSecond = new QLabel(QStringLiteral("1 Second"));
    oneSecond->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    frameLayout->addWidget(oneSecond, 3, 1);
    frameLayout->addWidget(RecordIntervalLabel, 4, 0, 1, 2);
    auto* keyFrames = new QHBoxLayout;
    keyFrames->addWidget(new QLabel(QStringLiteral("Set key frames every")));
    keyFrames->addWidget(EditKeyFrames);
    keyFrames->addWidget(new QLabel(QStringLiteral("frames")));
    keyFrames->addStretch();
    frameLayout->addLayout(keyFrames, 5, 0, 1, 2);
    frameLayout->addWidget(PlaybackRateLabel, 6, 0, 1, 2);

    auto* replay = new QGroupBox(QStringLiteral("Replay :"));
    ReplaySecondsBox = new QSpinBox;
    ReplaySecondsBox->setRange(1, TOrvane::MaxReplaySeconds);
    ReplaySecondsBox->setValue(30);
    ReplayKeyEdit = new QLineEdit;
    ReplayKeyEdit->setMaximumWidth(120);
    auto* replayLayout = new QGridLayout(replay);
    replayLayout->addWidget(new QLabel(QStringLiteral("Keep the last")), 0, 0);
    replayLayout->addWidget(ReplaySecondsBox, 0, 1);
    replayLayout->addWidget(new QLabel(QStringLiteral("seconds")), 0, 2);
    replayLayout->addWidget(new QLabel(QStringLiteral("Save key (everywhere)")), 1, 0);
    replayLayout->addWidget(ReplayKeyEdit, 1, 1, 1, 2);
    replayLayout->setColumnStretch(3, 1);

    OkButton = new QPushButton(QStringLiteral("OK"));
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Compressor);
    layout->addWidget(FrameParameters);
    layout->addWidget(replay);
    layout->addStretch();
    layout->addLayout(buttons);

    connect(OkButton, &QPushButton::clicked, this, [this] { OkButtonClick(); });
    // reject is virtual, so this pointer still reaches the override below, which restores the
    // texts before hiding.
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Lists react to the user only.
    connect(VideoCompressor, &QComboBox::activated, this, [this] { UpdateCompressorButtons(); });
    connect(AudioInput, &QComboBox::activated, this, [this] { AudioInputClick(); });
    connect(AboutB, &QPushButton::clicked, this, [this] {
        FRecorder.CompressorAbout(static_cast<std::uint8_t>(VideoCompressor->currentIndex()), this);
    });
    connect(ConfigB, &QPushButton::clicked, this, [this] {
        FRecorder.CompressorConfigure(static_cast<std::uint8_t>(VideoCompressor->currentIndex()),
                                      this);
    });
    // The playback slider is not among these, so a move of it does not run UpdateRates from here.
    for (QSlider* slider : {VideoQuality, AudioVolume, TrackBarRecord})
        connect(slider, &QSlider::valueChanged, this, [this] { UpdateRates(); });
    connect(AutoMode, &QCheckBox::toggled, this, [this] { AutoModeClick(); });
    connect(AudioRecord, &QCheckBox::toggled, this, [this] { AudioRecordClick(); });
    // The box was checked before its signal was connected, so the handler is run by hand. No input
    // line is listed yet, which leaves the volume slider disabled at 0.
    AudioRecordClick();
}

void TfrmOption::showEvent(QShowEvent* event) {
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Loading then would overwrite edits the user has not applied yet.
    if (!event->spontaneous()) LoadSettings();
    QDialog::showEvent(event);
}

void TfrmOption::LoadSettings() {
    SetItems(VideoCompressor, FRecorder.GetVideoCompressors());
    SetItems(AudioFormat, FRecorder.GetAudioFormats());
    // The input list is read anew before the combo box is filled from it. LoadInputVolume uses the
    // combo box's index on AudioInputInfo, so items and entries must stay in the same order.
    FRecorder.GetAudioInputs();
    AudioInput->clear();
    AddSoundSources(*AudioInput, FRecorder.AudioInputInfo(), FRecorder.AudioInputInfo().size());

    VideoCompressor->setCurrentIndex(FRecorder.SelectedCompressor());
    // An index outside the list leaves the combo box at -1. The first compressor is taken instead,
    // and the recorder is told so that both agree.
    if (VideoCompressor->currentIndex() == -1) {
        VideoCompressor->setCurrentIndex(0);
        FRecorder.SetSelectedCompressor(0);
    }
    AudioFormat->setCurrentIndex(FRecorder.AudioFormatIndex());
    AudioInput->setCurrentIndex(FRecorder.AudioInputIndex());
    SecondSource->Load();
    // Called directly because the check box has not changed. It must follow the choice of the
    // input line, whose volume it loads.
    AudioRecordClick();
    // Filled before AutoModeClick below: that may move the playback slider and so run
    // ApplySettings, which stops at a text that is not a number.
    EditKeyFrames->setText(QString::number(FRecorder.KeyFramesEvery()));
    // The recorder's quality is a thousand times the slider's: 10000 shows as 10. The division
    // drops the remainder, so 7500 shows as 7, and the slider raises anything under 1000 to 1.
    VideoQuality->setValue(FRecorder.CompressionQuality() / 1000);
    ReplayKeyEdit->setText(QString::fromStdString(FRecorder.ReplayKey()));
    UpdateCompressorButtons();

    // The rates stay as the user set them: the record interval is the recorder's, and the
    // playback rate is the main window's slider, which only a narrower range may lower (and
    // which applies the dialog when it moves, so it comes last).
    TrackBarRecord->setValue(FRecorder.Record_MSPF());
    AutoModeClick();
    // The sliders signal only real changes, so without this call the labels could stay stale when
    // the loaded values equal the present ones.
    UpdateRates();
}

// Read straight from the box. LoadSettings and ApplySettings leave this value alone, so it
// survives Cancel and reopening.
int TfrmOption::ReplaySeconds() const {
    return ReplaySecondsBox->value();
}

void TfrmOption::UpdateRates() {
    if (AutoMode->isChecked()) {
        FPlaybackFPS = FPlaybackBar.value();
        // Setting the slider can re-enter this method through valueChanged. The nested call sets
        // the same value, which emits nothing, so it ends there. The division is whole: 5 fps
        // gives 200 ms, 3 fps gives 333 ms.
        TrackBarRecord->setValue(1000 / FPlaybackFPS);
        FRecordMSPF = 1000 / FPlaybackFPS;
    } else {
        FRecordMSPF = TrackBarRecord->value();
        FPlaybackFPS = FPlaybackBar.value();
    }
    RecordIntervalLabel->setText(QStringLiteral("%1 Millisecond").arg(FRecordMSPF));
    QString rate = QStringLiteral("%1 fps").arg(FPlaybackFPS);
    // The speed text is appended after a comma only when there is one, so an empty text leaves
    // just the rate, as in "5 fps".
    if (const std::string speed = PlaybackSpeedText(FRecordMSPF, FPlaybackFPS); !speed.empty())
        rate += QStringLiteral(", ") + QString::fromStdString(speed);
    PlaybackRateLabel->setText(rate);
    LabelQuality->setNum(VideoQuality->value());
    LabelVolume->setNum(AudioVolume->value());
    FRecorder.SetAudioInputVolume(ChosenSoundSource(*AudioInput).toStdString(),
                                  AudioVolume->value());
}

bool TfrmOption::ApplySettings() {
    // Takes in the playback slider's present position first, since the rates written below come
    // from the fields and not from the sliders.
    UpdateRates();
    FRecorder.SetSelectedCompressor(VideoCompressor->currentIndex());
    FRecorder.SetCompressionQuality(VideoQuality->value() * 1000);
    bool number = false;
    // Base 10 only; an empty text or one such as "12x" fails. The early return also skips
    // OnApplied.
    const int keyFrames = EditKeyFrames->text().toInt(&number, 10);
    if (!number) return false;
    FRecorder.SetKeyFramesEvery(keyFrames);
    FRecorder.SetRecord_MSPF(FRecordMSPF);
    FRecorder.SetPlayBack_FPS(FPlaybackFPS);
    FRecorder.SetUseAudioRecord(AudioRecord->isChecked());
    FRecorder.SetAudioFormatIndex(AudioFormat->currentIndex());
    SecondSource->Apply();
    const std::string key = ReplayKeyEdit->text().trimmed().toStdString();
    FRecorder.SetReplayKey(key);
    if (OnApplied) OnApplied();
    // The recorder's key is read back and compared, so a key it did not take over shows as a
    // difference. The trimmed text is compared, so spaces around "Alt+F10" do no harm. OnApplied
    // has already run by then, since the rates are written either way.
    return FRecorder.ReplayKey() == key;
}

// Programmatic index changes do not emit activated, so LoadSettings calls this itself. Both flags
// start false, which leaves a button disabled unless the recorder sets its flag.
void TfrmOption::UpdateCompressorButtons() {
    bool hasAbout = false;
    bool hasConfigure = false;
    FRecorder.CompressorDialogs(static_cast<std::uint8_t>(VideoCompressor->currentIndex()),
                                hasAbout, hasConfigure);
    AboutB->setEnabled(hasAbout);
    ConfigB->setEnabled(hasConfigure);
}

void TfrmOption::OkButtonClick() {
    if (ApplySettings()) {
        hide();
        return;
    }
    bool number = false;
    // ApplySettings returns false for two reasons without saying which. Parsing the number again
    // tells them apart: if it is valid, the replay key was the cause. The field at fault gets the
    // focus with its text selected, ready to be retyped.
    EditKeyFrames->text().toInt(&number, 10);
    if (number) {
        ShowError(this, QStringLiteral("'%1' names no key (Alt+F10, Ctrl+Shift+S, ...)")
                            .arg(ReplayKeyEdit->text()));
        ReplayKeyEdit->setFocus();
        ReplayKeyEdit->selectAll();
        return;
    }
    ShowError(this, QStringLiteral("'%1' is not a valid integer value").arg(EditKeyFrames->text()));
    EditKeyFrames->setFocus();
    EditKeyFrames->selectAll();
}

// Only the two text fields are put back here; the other settings are reloaded from the recorder at
// the next show. An input line or volume already chosen is not undone, as it took effect at once.
void TfrmOption::reject() {
    EditKeyFrames->setText(QString::number(FRecorder.KeyFramesEvery()));
    ReplayKeyEdit->setText(QString::fromStdString(FRecorder.ReplayKey()));
    QDialog::reject();
}

void TfrmOption::AutoModeClick() {
    // Lowering the maximum below the position moves the slider, which applies the settings.
    const bool automatic = AutoMode->isChecked();
    TrackBarRecord->setEnabled(!automatic);
    // With the slider at 30, switching to auto mode moves it to 5, giving an interval of 200 ms.
    // Returning to manual mode only widens the range, and the slider stays at 5.
    FPlaybackBar.setMaximum(automatic ? AutoModeMaxFPS : ManualModeMaxFPS);
}

void TfrmOption::AudioRecordClick() {
    const bool on = AudioRecord->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{
             AudioFormatCaption, AudioFormat, AudioInputCaption, AudioInput, AudioVolumeCaption})
        control->setEnabled(on);
    // The volume slider and its number are left out of the loop above, because being switched on
    // is not enough for them: the chosen line must also have a volume control.
    SecondSource->SetEnabled(on);
    if (on) {
        LoadInputVolume(true);
    } else {
        AudioVolume->setEnabled(false);
        LabelVolume->setEnabled(false);
    }
}

void TfrmOption::AudioInputClick() {
    // Reads the inputs again so that LoadInputVolume shows the line's present volume. The line is
    // chosen by the name of its source, not by its position.
    FRecorder.GetAudioInputs();
    FRecorder.SetAudioInput(ChosenSoundSource(*AudioInput).toStdString());
    LoadInputVolume(true);
}

void TfrmOption::LoadInputVolume(bool enable) {
    const int item = AudioInput->currentIndex();
    const auto& inputs = FRecorder.AudioInputInfo();
    // The index is -1 when nothing is selected, and it can pass the end if the inputs were read
    // again and are now fewer than the items. Both cases count as a line without volume.
    const bool hasVolume =
        item >= 0 && item < static_cast<int>(inputs.size()) && inputs[item].HasVolume;
    AudioVolume->setEnabled(hasVolume && enable);
    LabelVolume->setEnabled(hasVolume && enable);
    AudioVolume->setValue(hasVolume ? inputs[item].Volume : 0);
}

} // namespace vidmora
