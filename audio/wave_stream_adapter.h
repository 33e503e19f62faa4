// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/riff_file.h"
#include "audio/wave_format.h"
#include "platform/core/stream.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <system_error>

namespace vidmora {

enum class TWaveStreamMode : std::uint8_t { Idle, Reading, Writing };

// A RIFF/WAVE view of a stream: the format, size and place of the samples it holds, a wave
// written into it incrementally (the header first, samples appended, the chunk sizes patched
// when writing ends), the samples read back, and whole-wave edits that rewrite the stream.
// Every operation reports failure by its result; only the whole-stream copies and the
// acquiring and releasing of samples let the stream's exceptions through.
class TWaveStreamAdapter {
public:
    // Over a stream that stays the caller's.
    explicit TWaveStreamAdapter(TStream& stream);
    // Over a stream that the adapter frees.
    explicit TWaveStreamAdapter(std::unique_ptr<TStream> stream);
    virtual ~TWaveStreamAdapter();
    TWaveStreamAdapter(const TWaveStreamAdapter&) = delete;
    TWaveStreamAdapter& operator=(const TWaveStreamAdapter&) = delete;

    // Copies Source's wave into this one's stream.
    virtual void Assign(TWaveStreamAdapter& source);

    TStream& Stream() { return *FStream; }
    bool StreamOwned() const { return FOwnedStream != nullptr; }
    TWaveStreamMode Mode() const { return FMode; }
    // The system's reason why the last write into the stream failed; none while none did.
    std::error_code WriteError() const { return FWriteError; }

    // The details of the wave, read again first when they are stale; none and 0 for a stream
    // that holds no readable wave, and while a wave is being written.
    bool IsValid() { return RefreshHeader(); }
    const WAVEFORMATEX* WaveFormat();
    std::uint32_t DataSize();
    std::uint32_t DataOffset();
    std::uint32_t DurationMs();

    // Re-reads the details when stale, outside writing; returns whether the wave is valid.
    virtual bool RefreshHeader();
    // Data points at the samples: into a memory stream's memory unless ForceCopy, otherwise
    // at a copy of its own that ReleaseData frees. False for an invalid or empty wave.
    virtual bool AcquireData(void*& data, bool forceCopy);
    // Ends an AcquireData; WriteBack puts a copy's bytes back in the stream.
    virtual bool ReleaseData(void* data, bool writeBack);
    // Milliseconds of this wave as bytes of whole sample frames.
    virtual std::uint32_t MsToByteCount(std::uint32_t milliseconds);
    virtual void NotifyChanging();
    virtual void NotifyChanged();

    virtual bool SameWave(TWaveStreamAdapter& other);
    virtual bool FormatMatches(TWaveStreamAdapter& other);
    // True when the wave is valid and its format, codec data included, equals Format.
    virtual bool FormatEquals(const WAVEFORMATEX* format);

    // Replaces the stream's contents with the rest of Source from its position.
    virtual bool ReadFromStream(TStream& source);
    virtual void WriteToStream(TStream& destination);
    virtual bool ReadFromFile(const std::string& fileName);
    virtual void WriteToFile(const std::string& fileName);
    virtual void Empty();
    // The details are read again at their next use, without telling anyone.
    virtual void MarkStale();
    // Cuts what follows the samples (and their pad byte).
    virtual void TrimStream();

    // Edits; each is False for a wave it cannot work on. Positions and lengths are in
    // milliseconds of the wave concerned.
    virtual bool Reverse();
    virtual bool ScaleVolume(int percent);
    virtual bool ConvertFormat(const WAVEFORMATEX& format);
    virtual bool CopyRangeFrom(TWaveStreamAdapter& source, std::uint32_t startMs,
                               std::uint32_t lengthMs);
    virtual bool KeepRange(std::uint32_t startMs, std::uint32_t lengthMs);
    virtual bool DeleteRange(std::uint32_t startMs, std::uint32_t lengthMs);
    virtual bool InsertWave(std::uint32_t startMs, TWaveStreamAdapter& source);
    virtual bool InsertSilenceAt(std::uint32_t startMs, std::uint32_t lengthMs);
    virtual bool DeleteFromStart(std::uint32_t lengthMs);
    virtual bool DeleteFromEnd(std::uint32_t lengthMs);
    // The sources one after another in the format of the first, GapMs of silence between.
    virtual bool JoinWaves(std::span<TWaveStreamAdapter* const> sources, std::uint32_t gapMs);
    // The mean of the sources, as long as the longest; all must have the same format.
    virtual bool MixWaves(std::span<TWaveStreamAdapter* const> sources);

    // Writing: the stream is emptied and gets the header; WriteData appends samples and
    // returns the bytes written (-1 when not writing); EndWrite patches the sizes. A write cut
    // short (a full disk) leaves the wave ending on its last whole block, without the part of
    // a block it had written.
    virtual bool BeginWrite(const WAVEFORMATEX& format);
    virtual bool EndWrite();
    virtual std::int64_t WriteData(const void* buffer, std::int64_t count);

    // Reading the samples in order; ReadData gives -1 when not reading.
    virtual bool BeginReadData();
    virtual bool EndReadData();
    virtual std::int64_t ReadData(void* buffer, std::int64_t count);

    std::function<void(TWaveStreamAdapter* sender)> BeforeChange;
    std::function<void(TWaveStreamAdapter* sender)> AfterChange;

private:
    using TPCMEdit = std::function<bool(void* data, std::size_t size, const WAVEFORMATEX& format)>;

    bool IsPCM8Or16();
    // Edits the samples where they are, or in a copy that is written back.
    bool EditInPlace(const TPCMEdit& edit);
    // Writes a new wave of Size bytes in Format; whether any byte was stored.
    bool Rewrite(const WAVEFORMATEX& format, const void* data, std::size_t size);
    bool RewriteWithout(std::uint32_t start, std::uint32_t end);
    bool RewriteWithInserted(std::uint32_t at, const void* data, std::size_t size);
    void CloseHandle();

    std::unique_ptr<TStream> FOwnedStream;
    TStream* FStream;
    bool FStale = true;
    bool FValid = false;
    std::uint32_t FDataSize = 0;
    std::uint32_t FDataOffset = 0;
    std::uint16_t FWriteBlockAlign = 1; // of the wave being written
    TWaveFormatPtr FFormat;
    TWaveStreamMode FMode = TWaveStreamMode::Idle;
    std::error_code FWriteError;
    TRiffChunkInfo FRiffChunk;
    TRiffChunkInfo FDataChunk;
    std::unique_ptr<TRiffFile> FRiff;
};

} // namespace vidmora
