// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/wave_format.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace vidmora {

class TStockAudioRecorder;

// One sound source of a run, recorded into a temporary WAV file on the device's callback
// thread. Its calls come from the recording thread; it tells nothing itself, but gives the
// texts to tell.
class TRunSoundSource {
public:
    // Source: the server's source of that name; empty for the one recordings come from.
    TRunSoundSource(std::string source, std::string fileName);
    ~TRunSoundSource();
    TRunSoundSource(const TRunSoundSource&) = delete;
    TRunSoundSource& operator=(const TRunSoundSource&) = delete;

    // Starts recording in Format; empty when it records, else why not.
    std::string Start(TPCMFormat format);
    // The WAV file holds the sound of the run.
    bool Recorded() const { return FRecorded; }
    const std::string& FileName() const { return FFileName; }
    // Empty, or what failed.
    std::string SetPaused(bool paused);
    // Where the source went quiet, the first time it is asked after that happened; none
    // before and ever after.
    std::optional<std::uint32_t> NewlyQuietSince();
    // The source gives nothing now (for a second or more).
    bool Quiet();
    // When the device began to record; none before it did or when it does not record.
    std::optional<std::chrono::steady_clock::time_point> StartedAt();
    // Why writing the WAV file failed (the disk is full, say); none while every write went in,
    // also after Stop.
    std::error_code WriteError() const;
    // Closes the device and completes the WAV file; once. What failed, stopping or while
    // recording, but a failed write, which WriteError tells.
    std::vector<std::string> Stop();

private:
    std::string FSource;
    std::string FFileName;
    std::unique_ptr<TStockAudioRecorder> FRecorder;
    bool FRecorded = false;
    bool FQuietTold = false;
    // The first error of the device (0: none).
    std::atomic<std::uint32_t> FError{0};
    // The first failed write's errno value (0: none).
    std::atomic<int> FWriteError{0};
};

} // namespace vidmora
