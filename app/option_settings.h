#pragma once

#include <QString>
#include <string>
#include <vector>

class QSlider;

namespace vidmora {

class TOrvane;

// The audio/video options as the options dialog holds them: compressor choice, quality,
// key frames, frame timing and the audio switch. LoadSettings fills them from the
// recorder and ApplySettings writes them back; the main window runs both at start-up and
// after a colour change, and ApplySettings whenever its playback slider moves. The
// playback slider is the main window's: in full auto mode it runs from 1 to 5 fps and the
// record interval follows it (1000 ms divided by the rate).
class TOptionSettings {
public:
    TOptionSettings(TOrvane& recorder, QSlider& playbackBar);

    void LoadSettings();
    // False when the key frame text is not a whole number; nothing after it is written then.
    bool ApplySettings();
    void UpdateRates();

    bool AutoMode() const { return FAutoMode; }
    void SetAutoMode(bool on);
    const std::vector<std::string>& CompressorNames() const { return FCompressorNames; }
    int CompressorItem() const { return FCompressorItem; }
    void SetCompressorItem(int item);
    int Quality() const { return FQuality; }
    void SetQuality(int tenths) { FQuality = tenths; }
    const QString& KeyFramesText() const { return FKeyFramesText; }
    void SetKeyFramesText(const QString& text) { FKeyFramesText = text; }
    int RecordPosition() const { return FRecordPosition; }
    void SetRecordPosition(int milliseconds);
    bool AudioRecord() const { return FAudioRecord; }
    void SetAudioRecord(bool on) { FAudioRecord = on; }
    int RecordMSPF() const { return FRecordMSPF; }
    int PlaybackFPS() const { return FPlaybackFPS; }

private:
    TOrvane& FRecorder;
    QSlider& FPlaybackBar;
    std::vector<std::string> FCompressorNames;
    int FCompressorItem = -1;
    int FQuality = 10;
    QString FKeyFramesText;
    bool FAutoMode = true;
    int FRecordPosition = 2;
    bool FAudioRecord = true;
    int FRecordMSPF = 0;
    int FPlaybackFPS = 0;
};

} // namespace vidmora
