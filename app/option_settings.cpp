/*
 * Moves the audio/video options between the recorder and the fields here, and derives the frame
 * timing from the playback slider. LoadSettings reads the recorder; ApplySettings recomputes the
 * timing through UpdateRates and writes back. In auto mode the slider's rate decides the record
 * interval.
 */
#include "app/option_settings.h"

#include "engine/orvane.h"

#include <QSlider>
#include <algorithm>

namespace vidmora {

namespace {

constexpr int RecordPositionMin = 1;
constexpr int RecordPositionMax = 1000;

} // namespace

TOptionSettings::TOptionSettings(TOrvane& recorder, QSlider& playbackBar)
    : FRecorder(recorder), FPlaybackBar(playbackBar) {}

// An index outside the current name list becomes -1, so the list must be filled before an item is
// chosen.
void TOptionSettings::SetCompressorItem(int item) {
    FCompressorItem = item >= 0 && item < static_cast<int>(FCompressorNames.size()) ? item : -1;
}

void TOptionSettings::SetRecordPosition(int milliseconds) {
    const int position = std::clamp(milliseconds, RecordPositionMin, RecordPositionMax);
    if (position == FRecordPosition) return;
    FRecordPosition = position;
    UpdateRates();
}

void TOptionSettings::SetAutoMode(bool on) {
    FAutoMode = on;
    // Lowering the maximum below the position moves the slider, which applies the settings.
    FPlaybackBar.setMaximum(on ? 5 : 1000);
}

void TOptionSettings::LoadSettings() {
    FCompressorNames = FRecorder.GetVideoCompressors();
    SetCompressorItem(FRecorder.SelectedCompressor());
    // Without a valid selection the first compressor is taken, in the recorder too; with an empty
    // list the item here stays -1.
    if (FCompressorItem == -1) {
        SetCompressorItem(0);
        FRecorder.SetSelectedCompressor(0);
    }
    SetAutoMode(FAutoMode);
    SetRecordPosition(0);
    FPlaybackBar.setValue(0);
    FKeyFramesText = QString::number(FRecorder.KeyFramesEvery());
    // Whole thousands only: 7550 loads as 7 and is written back as 7000.
    FQuality = FRecorder.CompressionQuality() / 1000;
}

void TOptionSettings::UpdateRates() {
    if (FAutoMode) {
        FPlaybackFPS = FPlaybackBar.value();
        // SetRecordPosition calls back into this method when the position changes; the nested call
        // finds it equal and stops. At 3 fps the interval is 1000 / 3 = 333 ms.
        SetRecordPosition(1000 / FPlaybackFPS);
        FRecordMSPF = 1000 / FPlaybackFPS;
    } else {
        FRecordMSPF = FRecordPosition;
        FPlaybackFPS = FPlaybackBar.value();
    }
}

bool TOptionSettings::ApplySettings() {
    UpdateRates();
    FRecorder.SetSelectedCompressor(FCompressorItem);
    FRecorder.SetCompressionQuality(FQuality * 1000);
    bool number = false;
    const int keyFrames = FKeyFramesText.toInt(&number);
    if (!number) return false;
    FRecorder.SetKeyFramesEvery(keyFrames);
    FRecorder.SetRecord_MSPF(FRecordMSPF);
    FRecorder.SetPlayBack_FPS(FPlaybackFPS);
    FRecorder.SetUseAudioRecord(FAudioRecord);
    return true;
}

} // namespace vidmora
