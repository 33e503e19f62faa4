#include "engine/orvane.h"

namespace vidmora {

bool TOrvane::StartAudioRecorder() {
    FAudioRecorder = std::make_unique<TStockAudioRecorder>();
    FAudioRecorded = false;
    FAudioError = MMSYSERR_NOERROR;
    if (!FUseAudioRecord) return true;

    // Index -1 gives nonePCM, which no device opens.
    FAudioRecorder->SetPCMFormat(static_cast<TPCMFormat>((FAudioFormatIndex + 1) & 0xFF));
    FAudioRecorder->SetAsync(true);
    // Runs on the caller's thread for a failed open, on the callback thread while recording.
    FAudioRecorder->OnError = [this](TWaveAudioIO* device) {
        MMRESULT none = MMSYSERR_NOERROR;
        FAudioError.compare_exchange_strong(none, device->LastError());
    };
    if (!DeleteTempFile(FTempAudioFileName)) {
        RaiseError("Can not delete audio temp file.");
        return false;
    }
    try {
        FAudioRecorder->RecordToFile(FTempAudioFileName);
    } catch (const std::exception& error) {
        // The file cannot be created: the recording goes on without sound.
        RaiseError(error.what());
        return true;
    }
    FAudioRecorded = FAudioRecorder->Active();
    // Without a device the recording goes on without sound, and says so once.
    if (!FAudioRecorded) RaiseError(FAudioRecorder->ErrorText(FAudioError));
    return true;
}

void TOrvane::SetAudioPaused(bool paused) {
    if (!FAudioRecorded || !FAudioRecorder || !FAudioRecorder->Active()) return;
    try {
        FAudioRecorder->SetPaused(paused);
    } catch (const std::exception& error) {
        RaiseError(error.what());
    }
}

void TOrvane::StopAudioRecorder() {
    if (!FAudioRecorder) return;
    try {
        if (FUseAudioRecord && FAudioRecorder->Active()) FAudioRecorder->SetActive(false);
    } catch (const std::exception& error) {
        RaiseError(error.what());
    }
    const std::string errorText = FAudioRecorder->ErrorText(FAudioError);
    // Freeing the recorder waits until the WAV file is complete and closed.
    FAudioRecorder.reset();
    // An error while recording (a full disk, say) is told once, at the end.
    if (FAudioRecorded && FAudioError != MMSYSERR_NOERROR) RaiseError(errorText);
}

} // namespace vidmora
