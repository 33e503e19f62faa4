#include "audio/stock_audio_recorder.h"
#include "engine/orvane.h"
#include "engine/recording_run.h"

namespace vidmora {

bool TRecordingRun::StartAudio() {
    FAudioRecorder = std::make_unique<TStockAudioRecorder>();
    FAudioRecorded = false;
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
        // Durable: the sound up to a second or two before a kill stays on the disk.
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
