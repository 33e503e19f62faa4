// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/avi/avi_read_stream.h"

#include "platform/avi/avi_file_reader.h"
#include "platform/avi/avi_file_settings.h"
#include "platform/avi/avi_headers.h"
#include "platform/avi/avi_open_errors.h"
#include "platform/avi/avi_recovery_reader.h"
#include "platform/avi/wave_file_reader.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <new>

namespace vidmora {

namespace {

// Opens an AVI or WAV file as one stream and serves its samples. Opening goes through OpenWith,
// which opens the file, lets a reading function turn it into a TAviSource and maps exceptions to
// result codes; the constructor then takes the length from the chunk list. Locate turns a range of
// samples into spans of the file, and Read fetches the bytes of those spans. Reads share the
// position of FFile and the buffer FSpans, so calls to Read on one stream must not overlap.
constexpr std::uint32_t formtypeWAVE = MakeFourCC('W', 'A', 'V', 'E');

// The stream of the file behind Riff, told apart by the type of the file's first RIFF.
TAviSource ReadSource(TRiffReader& riff) {
    // Stays 0 for a file too short for a list header or not starting with RIFF; 0 matches neither
    // type, so such a file is refused as unknown, not as corrupt.
    std::uint32_t form = 0;
    if (riff.FileSize() >= RiffListHeaderSize) {
        std::uint8_t start[RiffListHeaderSize];
        riff.ReadAt(0, start, sizeof start);
        if (UInt32At(start) == ckidRIFF) form = UInt32At(start + 8);
    }
    if (form != formtypeAVI && form != formtypeWAVE)
        throw EAviReadError(REGDB_E_CLASSNOTREG, "neither an AVI nor a WAV file");
    const TRiffChunk file = riff.ChunkAt(0, riff.FileSize());
    return form == formtypeAVI ? ReadAviSource(riff, file) : ReadWaveSource(riff, file);
}

// Whether the file is a chain of RIFFs whose sizes reach its end, as a writer that finished
// leaves it.
bool RiffsReachTheEnd(TRiffReader& riff) {
    std::int64_t position = 0;
    try {
        while (position < riff.FileSize()) {
            const TRiffChunk chunk = riff.ChunkAt(position, riff.FileSize());
            if (chunk.Id != ckidRIFF) return false;
            // Chunks are padded to even sizes: after 101 bytes of data the next RIFF starts one
            // byte later. Where the last pad byte is absent, the position lies past the end, which
            // still counts as reached.
            position = chunk.End() + chunk.Size % 2;
        }
    } catch (const EAviReadError&) {
        return false;
    }
    // An empty file never enters the loop and is not whole.
    return position > 0;
}

} // namespace

std::unique_ptr<TAviReadStream>
TAviReadStream::OpenWith(const std::string& fileName, TAviResult& error,
                         const std::function<TAviSource(TFileStream& file)>& read, TFileMode mode) {
    std::unique_ptr<TFileStream> file;
    // Opening has a try of its own because EStreamError means AVIERR_FILEOPEN here, but
    // AVIERR_FILEREAD once reading has begun.
    try {
        file = std::make_unique<TFileStream>(fileName, mode);
    } catch (const EStreamError&) {
        error = AVIERR_FILEOPEN;
        return nullptr;
    }
    try {
        TAviSource source = read(*file);
        error = AVIERR_OK;
        return std::unique_ptr<TAviReadStream>(
            new TAviReadStream(std::move(file), std::move(source)));
    } catch (const EAviReadError& failure) {
        error = failure.Result();
    } catch (const EStreamError&) {
        error = AVIERR_FILEREAD;
    } catch (const std::bad_alloc&) {
        error = AVIERR_MEMORY;
    }
    return nullptr;
}

namespace {

TAviSource ReadWholeSource(TFileStream& file) {
    TRiffReader riff(file);
    return ReadSource(riff);
}

} // namespace

std::unique_ptr<TAviReadStream> TAviReadStream::Open(const std::string& fileName,
                                                     TAviResult& error) {
    return OpenWith(fileName, error, ReadWholeSource, fmOpenRead);
}

std::unique_ptr<TAviReadStream> TAviReadStream::OpenRecovered(const std::string& fileName,
                                                              TAviResult& error) {
    std::unique_ptr<TFileStream> journal;
    try {
        journal = std::make_unique<TFileStream>(KeyJournalName(fileName), fmOpenOwnRead);
    } catch (const EStreamError&) {
        // A file that was finished has none.
    }
    bool whole = false;
    try {
        TFileStream file(fileName, fmOpenOwnRead);
        TRiffReader riff(file);
        // A journal that could be opened rules out the normal way, even where the RIFF sizes add
        // up.
        whole = !journal && RiffsReachTheEnd(riff);
    } catch (const EStreamError&) {
        error = AVIERR_FILEOPEN;
        return nullptr;
    }
    if (whole) {
        std::unique_ptr<TAviReadStream> stream =
            OpenWith(fileName, error, ReadWholeSource, fmOpenOwnRead);
        // A failure, or a first stream that is not video, falls through to the recovery walk,
        // whose OpenWith sets the error afresh.
        if (stream && stream->Info().fccType == streamtypeVIDEO) return stream;
    }
    return OpenWith(
        fileName, error,
        [&](TFileStream& file) {
            TRiffReader riff(file);
            return ReadRecoveredAviSource(riff, journal.get());
        },
        fmOpenOwnRead);
}

TAviReadStream::TAviReadStream(std::unique_ptr<TFileStream> file, TAviSource source)
    : FFile(std::move(file)), FSource(std::move(source)) {
    // The length counted from the chunks replaces the one in the header, capped at what 32 bits
    // hold.
    FSource.Info.dwLength = static_cast<std::uint32_t>(std::min<std::int64_t>(
        FSource.Chunks.Samples(), std::numeric_limits<std::uint32_t>::max()));
}

TAviResult TAviReadStream::Read(std::int64_t start, std::int64_t samples,
                                std::vector<std::uint8_t>& data, std::uint32_t& flags) {
    try {
        if (const TAviResult error = Locate(start, samples, FSpans, flags)) return error;
        std::int64_t size = 0;
        for (const TFileSpan& span : FSpans)
            size += span.Size;
        data.resize(static_cast<std::size_t>(size));
        std::uint8_t* out = data.data();
        for (const TFileSpan& span : FSpans) {
            // Each span needs its own seek, since spans of neighbouring chunks need not touch in
            // the file.
            FFile->SetPosition(span.Offset);
            FFile->ReadBuffer(out, span.Size);
            out += span.Size;
        }
        return AVIERR_OK;
    } catch (const EStreamError&) {
        return AVIERR_FILEREAD;
    } catch (const std::bad_alloc&) {
        return AVIERR_MEMORY;
    }
}

TAviResult TAviReadStream::Locate(std::int64_t start, std::int64_t samples,
                                  std::vector<TFileSpan>& spans, std::uint32_t& flags) const {
    const TAviChunkList& chunks = FSource.Chunks;
    // The bound is the chunk list, not dwLength, so KeepFirst does not narrow what can be located.
    if (start < 0 || start >= chunks.Samples() || samples < 1) return AVIERR_BADPARAM;
    try {
        spans.clear();
        std::size_t index = chunks.IndexOf(start);
        const std::int64_t sampleSize = chunks.SampleSize();
        // Without a sample size each chunk is one sample, so a larger count still gives just the
        // one at the start.
        if (sampleSize == 0) {
            const TAviChunkList::TChunk& chunk = chunks[index];
            spans.push_back({chunk.Data, chunk.Size});
            flags = chunk.Flags;
            return AVIERR_OK;
        }
        // Samples of a fixed size run on from chunk to chunk.
        const std::int64_t end = std::min(start + samples, chunks.Samples());
        for (std::int64_t sample = start; sample < end; ++index) {
            const TAviChunkList::TChunk& chunk = chunks[index];
            // With chunks of 100 samples of 4 bytes, 100 samples from 150 on give 200 bytes at
            // offset 200 of the second chunk, then the first 200 bytes of the third.
            const std::int64_t skipped = sample - chunk.FirstSample;
            const std::int64_t count = std::min(chunks.SamplesIn(index) - skipped, end - sample);
            spans.push_back({chunk.Data + skipped * sampleSize, count * sampleSize});
            sample += count;
        }
        flags = AVIIF_KEYFRAME;
        return AVIERR_OK;
    } catch (const std::bad_alloc&) {
        return AVIERR_MEMORY;
    }
}

void TAviReadStream::KeepFirst(std::int64_t samples) {
    // Only shortens: a negative or larger count changes nothing, and one that passes fits 32 bits.
    if (samples >= 0 && samples < FSource.Info.dwLength)
        FSource.Info.dwLength = static_cast<std::uint32_t>(samples);
}

} // namespace vidmora
