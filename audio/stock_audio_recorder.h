// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/wave_audio_in.h"
#include "audio/wave_storage.h"

#include <atomic>
#include <memory>
#include <string>
#include <system_error>

namespace vidmora {

class TStream;
class TWaveStreamAdapter;

// Records the wave input into a WAV file or any stream: the header is written when the device
// opens, every filled buffer is appended on the callback, and the sizes are fixed when the
// device has closed, which also closes the file.
class TStockAudioRecorder : public TWaveAudioIn, private TWaveStorageWatcher {
public:
    TStockAudioRecorder();
    // Closes the device and completes the file before it returns.
    ~TStockAudioRecorder() override;

    TCustomWaveStorage* Stock() const { return FStock; }
    void SetStock(TCustomWaveStorage* value);

    // Records into FileName (created or truncated); a file that cannot be created throws
    // EStreamError. Durable: what is recorded gets onto the disk about every second, so that
    // the file outlives a kill of the process (RepairWaveFile makes it whole again).
    bool RecordToFile(const std::string& fileName, bool durable = false);
    // Records into the stream of wave Index of Stock.
    bool RecordToStock(int index);
    // A recording that runs is completed first. Owned: the recorder frees Stream when done.
    bool RecordToStream(TStream& stream, bool owned);
    // Why writing the file failed (the disk is full, say); none while every write went in.
    std::error_code WriteError() const;
    // Starts the close; the file is complete once the device has closed.
    bool Stop();
    // True starts recording into Stock's first wave, false stops.
    void SetActive(bool value) override;

protected:
    void WaveInClosed() override;
    void ObtainWaveFormat(PWaveFormatEx& format, bool& freeIt) override;
    void NotifyError() override;
    void ProcessData(void* buffer, std::uint32_t size, bool& freeIt) override;

private:
    void StorageDestroyed(TCustomWaveStorage* storage) override;
    // Fixes the sizes of the wave written so far and lets the adapter (and its stream) go.
    void FinishAdapter();

    std::unique_ptr<TWaveStreamAdapter> FAdapter;
    TCustomWaveStorage* FStock = nullptr;
    std::atomic<int> FWriteError{0}; // an errno value, set on the callback thread
};

} // namespace vidmora
