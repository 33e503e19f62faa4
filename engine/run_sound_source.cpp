// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/run_sound_source.h"

#include "audio/stock_audio_recorder.h"

namespace vidmora {

TRunSoundSource::TRunSoundSource(std::string source, std::string fileName)
    : FSource(std::move(source)), FFileName(std::move(fileName)),
      FRecorder(std::make_unique<TStockAudioRecorder>()) {}

TRunSoundSource::~TRunSoundSource() = default;

std::string TRunSoundSource::Start(TPCMFormat format) {
    FRecorder->SetPCMFormat(format);
    FRecorder->SetSourceName(FSource);
    FRecorder->SetAsync(true);
    // Runs on the caller's thread for a failed open, on the callback thread while recording.
    FRecorder->OnError = [this](TWaveAudioIO* device) {
        std::uint32_t none = MMSYSERR_NOERROR;
        FError.compare_exchange_strong(none, device->LastError());
        // Also while the recorder closes the device in its destruction.
        int noWriteError = 0;
        if (const auto* recorder = dynamic_cast<const TStockAudioRecorder*>(device))
            FWriteError.compare_exchange_strong(noWriteError, recorder->WriteError().value());
    };
    try {
        // Onto the disk as it comes, so that the sound outlives a kill of the process.
        FRecorder->RecordToFile(FFileName, true);
    } catch (const std::exception& error) {
        return error.what(); // the file cannot be created
    }
    FRecorded = FRecorder->Active();
    if (FRecorded) return "";
    // A device that did not start without an error code is not told as a success.
    return FError != MMSYSERR_NOERROR ? FRecorder->ErrorText(FError)
                                      : "The sound device could not be started.";
}

std::error_code TRunSoundSource::WriteError() const {
    const int reason = FWriteError;
    return reason == 0 ? std::error_code() : std::error_code(reason, std::generic_category());
}

std::string TRunSoundSource::SetPaused(bool paused) {
    if (!FRecorded || !FRecorder || !FRecorder->Active()) return "";
    try {
        FRecorder->SetPaused(paused);
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

std::optional<std::uint32_t> TRunSoundSource::NewlyQuietSince() {
    if (FQuietTold || !FRecorded || !FRecorder) return std::nullopt;
    const std::optional<std::uint32_t> quietSince = FRecorder->SourceQuietSince();
    FQuietTold = quietSince.has_value();
    return quietSince;
}

bool TRunSoundSource::Quiet() {
    return FRecorded && FRecorder && FRecorder->SourceQuietSince().has_value();
}

std::optional<std::chrono::steady_clock::time_point> TRunSoundSource::StartedAt() {
    if (!FRecorded || !FRecorder) return std::nullopt;
    return FRecorder->StartedAt();
}

std::vector<std::string> TRunSoundSource::Stop() {
    if (!FRecorder) return {};
    std::vector<std::string> problems;
    try {
        if (FRecorder->Active()) FRecorder->SetActive(false);
    } catch (const std::exception& error) {
        problems.push_back(error.what());
    }
    const std::string errorText = FRecorder->ErrorText(FError);
    // Freeing the recorder waits until the WAV file is complete and closed.
    FRecorder.reset();
    // An error of the device while recording is told once, at the end.
    if (FRecorded && FError != MMSYSERR_NOERROR && FWriteError == 0) problems.push_back(errorText);
    return problems;
}

} // namespace vidmora
