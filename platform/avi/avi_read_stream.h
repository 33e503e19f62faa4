// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/avi/avi_file.h"
#include "platform/avi/avi_source.h"
#include "platform/avi/file_span.h"
#include "platform/core/stream.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vidmora {

// The first stream of an AVI file (OpenDML files included), or the PCM sound of a WAV file as
// an audio stream, read sample by sample. Only where the chunks lie stays in memory; samples
// are read from the file as they are asked for.
class TAviReadStream {
public:
    // Opens FileName. On failure nothing is returned and Error is set: AVIERR_FILEOPEN for a
    // file that cannot be opened, REGDB_E_CLASSNOTREG (avi_open_errors.h) for one that is
    // neither AVI nor WAV, AVIERR_BADFORMAT for a truncated or corrupt one, AVIERR_NODATA for
    // an AVI file without streams, AVIERR_UNSUPPORTED for sound other than PCM,
    // AVIERR_FILEREAD and AVIERR_MEMORY.
    static std::unique_ptr<TAviReadStream> Open(const std::string& fileName, TAviResult& error);
    // Opens the first video stream of an AVI file that may have been cut anywhere after its
    // header list, as a kill leaves the writer's file (see ReadRecoveredAviSource), with the
    // key frames its journal (KeyJournalName) notes. A whole file without a journal opens as
    // with Open. Info().dwLength counts the positions found. On failure nothing is returned
    // and Error is set: AVIERR_FILEOPEN, AVIERR_BADFORMAT for a file that is not AVI or is cut
    // inside its header list, AVIERR_NODATA for one without a frame of video, AVIERR_FILEREAD
    // and AVIERR_MEMORY.
    static std::unique_ptr<TAviReadStream> OpenRecovered(const std::string& fileName,
                                                         TAviResult& error);

    // The stream's header and name; dwLength counts the samples the stream has. A WAV file's
    // sound is an 'auds' stream of blocks: dwScale and dwSampleSize are its nBlockAlign,
    // dwRate its nAvgBytesPerSec.
    const TAviStreamInfo& Info() const { return FSource.Info; }
    // The stream's format: a BITMAPINFOHEADER for video, a WAVEFORMATEX for audio.
    const std::vector<std::uint8_t>& Format() const { return FSource.Format; }
    // Makes the stream end after its first Samples samples (when it has more): dwLength says
    // so, and a save copies no further.
    void KeepFirst(std::int64_t samples);

    // Reads from sample Start on: for streams without a sample size (video) the one sample
    // (frame) at Start, which is empty for a skipped position; else Samples samples, or as
    // many as the stream has from Start on. Flags is AVIIF_KEYFRAME for a key frame, else 0.
    // Returns 0, AVIERR_BADPARAM for a Start outside the stream or Samples below 1,
    // AVIERR_FILEREAD or AVIERR_MEMORY.
    TAviResult Read(std::int64_t start, std::int64_t samples, std::vector<std::uint8_t>& data,
                    std::uint32_t& flags);
    // Where in File() the data Read gives lies: Spans, one after the other. Flags and the
    // results are those of Read, but for AVIERR_FILEREAD.
    TAviResult Locate(std::int64_t start, std::int64_t samples, std::vector<TFileSpan>& spans,
                      std::uint32_t& flags) const;
    TFileStream& File() { return *FFile; }

private:
    TAviReadStream(std::unique_ptr<TFileStream> file, TAviSource source);
    // Opens FileName and makes the stream of what Read finds in it.
    static std::unique_ptr<TAviReadStream>
    OpenWith(const std::string& fileName, TAviResult& error,
             const std::function<TAviSource(TFileStream& file)>& read, TFileMode mode);

    std::unique_ptr<TFileStream> FFile;
    TAviSource FSource;
    std::vector<TFileSpan> FSpans{}; // reused by every read, so reads cost no allocation
};

} // namespace vidmora
