// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/stock_audio_recorder.h"

#include "audio/wave_audio_errors.h"
#include "audio/wave_stream_adapter.h"
#include "platform/core/stream.h"

#include <cerrno>
#include <thread>

namespace vidmora {

// Records wave input into a stream through a TWaveStreamAdapter. The Record methods pick the
// stream, and RecordToStream creates the adapter and opens the device. While it opens,
// ObtainWaveFormat begins the wave; ProcessData then appends each filled buffer, and WaveInClosed
// completes the wave and drops the adapter. FAdapter therefore has to exist before the open and
// last until the device has closed.
TStockAudioRecorder::TStockAudioRecorder() = default;

TStockAudioRecorder::~TStockAudioRecorder() {
    // The close must happen here, while the overrides and FAdapter still exist; in the base
    // destructor the virtual calls would no longer reach this class.
    CloseBeforeDestroy();
    SetStock(nullptr);
}

void TStockAudioRecorder::SetStock(TCustomWaveStorage* value) {
    if (value == FStock) return;
    if (FStock) FStock->RemoveFreeNotification(this);
    FStock = value;
    if (FStock) FStock->FreeNotification(this);
}

void TStockAudioRecorder::StorageDestroyed(TCustomWaveStorage* storage) {
    if (storage == FStock) FStock = nullptr;
}

bool TStockAudioRecorder::RecordToFile(const std::string& fileName, bool durable) {
    auto* stream = new TFileStream(fileName, fmCreate);
    if (durable) stream->SyncPeriodically();
    return RecordToStream(*stream, true);
}

bool TStockAudioRecorder::RecordToStock(int index) {
    if (!FStock) throw EWaveAudioInvalidOperation("Stock property is not assigned");
    return RecordToStream(*FStock->WaveStream(index), false);
}

bool TStockAudioRecorder::RecordToStream(TStream& stream, bool owned) {
    // Ownership is taken first, so an owned stream is freed even if ending the earlier recording
    // throws.
    std::unique_ptr<TStream> ownedStream(owned ? &stream : nullptr);
    if (Active()) {
        TWaveAudioIn::SetActive(false);
        WaitWhileClosing();
        std::this_thread::yield();
    }
    FAdapter = ownedStream ? std::make_unique<TWaveStreamAdapter>(std::move(ownedStream))
                           : std::make_unique<TWaveStreamAdapter>(stream);
    bool result = false;
    try {
        result = OpenDevice();
    } catch (...) {
        // The error path may have released the adapter already through NotifyError.
        if (FAdapter) FAdapter.reset();
        throw;
    }
    if (!result && FAdapter) FAdapter.reset();
    return result;
}

bool TStockAudioRecorder::Stop() {
    return CloseDevice();
}

void TStockAudioRecorder::SetActive(bool value) {
    if (value == Active()) return;
    if (value)
        RecordToStock(0);
    else
        Stop();
}

void TStockAudioRecorder::ObtainWaveFormat(PWaveFormatEx& format, bool& freeIt) {
    TWaveAudioIn::ObtainWaveFormat(format, freeIt);
    // A failed start of the wave shows later, as failed writes.
    if (format && FAdapter) FAdapter->BeginWrite(*format);
}

void TStockAudioRecorder::ProcessData(void* buffer, std::uint32_t size, bool&) {
    const std::int64_t written = FAdapter ? FAdapter->WriteData(buffer, size) : -1;
    if (written == size) return;
    const std::error_code reason = FAdapter ? FAdapter->WriteError() : std::error_code();
    int none = 0;
    // The exchange succeeds only while the value is 0, so the first failure is kept and later ones
    // do not hide it. EIO is used when the adapter gives no reason.
    FWriteError.compare_exchange_strong(none, reason ? reason.value() : EIO);
    CheckResult(MMSYSERR_ERROR);
}

std::error_code TStockAudioRecorder::WriteError() const {
    // One load serves both the test and the result, since the callback thread may set the value in
    // between.
    const int reason = FWriteError;
    return reason == 0 ? std::error_code() : std::error_code(reason, std::generic_category());
}

void TStockAudioRecorder::FinishAdapter() {
    if (!FAdapter) return;
    FAdapter->EndWrite();
    FAdapter.reset();
}

void TStockAudioRecorder::WaveInClosed() {
    try {
        FinishAdapter();
    } catch (...) {
        // If completing the wave throws, the adapter is dropped and the base class still finishes
        // the close before the exception goes on.
        FAdapter.reset();
        TWaveAudioIn::WaveInClosed();
        throw;
    }
    TWaveAudioIn::WaveInClosed();
}

void TStockAudioRecorder::NotifyError() {
    // A failed open leaves an empty but valid wave; an error while recording leaves the
    // adapter to the close.
    if (!Active()) FinishAdapter();
    TWaveAudioIn::NotifyError();
}

} // namespace vidmora
