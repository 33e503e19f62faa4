#include "audio/stock_audio_recorder.h"
#include "engine/orvane.h"
#include "engine/recording_run.h"

#include <cstdio>

namespace vidmora {

namespace {

// "0:04", "12:30", "1:02:03".
std::string RecordingTimeText(std::uint32_t ms) {
    const TElapsedParts parts = SplitMilliseconds(ms);
    char text[32];
    if (parts.Hours > 0)
        std::snprintf(text, sizeof text, "%d:%02d:%02d", parts.Hours, parts.Minutes, parts.Seconds);
    else
        std::snprintf(text, sizeof text, "%d:%02d", parts.Minutes, parts.Seconds);
    return text;
}

} // namespace

bool TRecordingRun::StartAudio() {
    FAudioRecorder = std::make_unique<TStockAudioRecorder>();
    FAudioRecorded = false;
    FSoundQuietTold = false;
    FAudioError = MMSYSERR_NOERROR;
    if (!FSettings.UseAudio) return true;

    // Index -1 gives nonePCM, which no device opens.
    FAudioRecorder->SetPCMFormat(static_cast<TPCMFormat>((FSettings.AudioFormatIndex + 1) & 0xFF));
    FAudioRecorder->SetAsync(true);
    // Runs on the caller's thread for a failed open, on the callback thread while recording.
    FAudioRecorder->OnError = [this](TWaveAudioIO* device) {
        std::uint32_t none = MMSYSERR_NOERROR;
        FAudioError.compare_exchange_strong(none, device->LastError());
    };
    if (!FRecorder.DeleteTempFile(FRecorder.FTempAudioFileName)) {
        FRecorder.RaiseError("Can not delete audio temp file.");
        return false;
    }
    try {
        // Onto the disk as it comes, so that the sound outlives a kill of the process.
        FAudioRecorder->RecordToFile(FRecorder.FTempAudioFileName, true);
    } catch (const std::exception& error) {
        // The file cannot be created: the recording goes on without sound.
        FRecorder.RaiseError(error.what());
        return true;
    }
    FAudioRecorded = FAudioRecorder->Active();
    // Without a device the recording goes on without sound, and says so once.
    if (!FAudioRecorded) FRecorder.RaiseError(FAudioRecorder->ErrorText(FAudioError));
    return true;
}

void TRecordingRun::SetAudioPaused(bool paused) {
    if (!FAudioRecorded || !FAudioRecorder || !FAudioRecorder->Active()) return;
    try {
        FAudioRecorder->SetPaused(paused);
    } catch (const std::exception& error) {
        FRecorder.RaiseError(error.what());
    }
}

void TRecordingRun::WatchSoundSource() {
    if (FSoundQuietTold || !FAudioRecorded || !FAudioRecorder) return;
    const std::optional<std::uint32_t> quietSince = FAudioRecorder->SourceQuietSince();
    if (!quietSince) return;
    FSoundQuietTold = true;
    FRecorder.RaiseError("The sound source stopped at " + RecordingTimeText(*quietSince) +
                         "; the recording goes on without sound.");
}

void TRecordingRun::StopAudio() {
    if (!FAudioRecorder) return;
    try {
        if (FSettings.UseAudio && FAudioRecorder->Active()) FAudioRecorder->SetActive(false);
    } catch (const std::exception& error) {
        FRecorder.RaiseError(error.what());
    }
    const std::string errorText = FAudioRecorder->ErrorText(FAudioError);
    // Freeing the recorder waits until the WAV file is complete and closed.
    FAudioRecorder.reset();
    // An error while recording (a full disk, say) is told once, at the end.
    if (FAudioRecorded && FAudioError != MMSYSERR_NOERROR) FRecorder.RaiseError(errorText);
}

} // namespace vidmora
