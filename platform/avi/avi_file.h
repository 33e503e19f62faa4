// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/avi/avi_errors.h"
#include "platform/avi/file_span.h"
#include "platform/core/changed_rows.h"
#include "platform/core/rect.h"
#include "platform/core/stream.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace vidmora {

constexpr std::uint32_t MakeFourCC(char a, char b, char c, char d) {
    return static_cast<std::uint8_t>(a) | (static_cast<std::uint8_t>(b) << 8) |
           (static_cast<std::uint8_t>(c) << 16) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(d)) << 24);
}

inline constexpr std::uint32_t streamtypeVIDEO = MakeFourCC('v', 'i', 'd', 's');
inline constexpr std::uint32_t streamtypeAUDIO = MakeFourCC('a', 'u', 'd', 's');
inline constexpr std::uint32_t AVIIF_KEYFRAME = 0x10;

// What a stream is: the fields of the stream header ('strh') and its name ('strn').
struct TAviStreamInfo {
    std::uint32_t fccType = 0;
    std::uint32_t fccHandler = 0;
    std::uint32_t dwFlags = 0;
    std::uint32_t dwCaps = 0;
    std::uint16_t wPriority = 0;
    std::uint16_t wLanguage = 0;
    std::uint32_t dwScale = 0;
    std::uint32_t dwRate = 0;
    std::uint32_t dwStart = 0;
    std::uint32_t dwLength = 0; // filled by the writer: the stream's length in samples
    std::uint32_t dwInitialFrames = 0;
    std::uint32_t dwSuggestedBufferSize = 0;
    std::uint32_t dwQuality = 0;
    std::uint32_t dwSampleSize = 0;
    TRect rcFrame; // of a video stream: the writer takes it from the frame size of its format
    std::uint32_t dwEditCount = 0;
    std::uint32_t dwFormatChangeCount = 0;
    std::string szName;
};

// A stream of an AVI file being written.
class TAviStream {
public:
    virtual ~TAviStream() = default;
    // The stream's format ('strf'): for video a BITMAPINFOHEADER and its colour table, whose
    // size becomes the stream's rcFrame. Only position 0 (before the first write) is supported.
    virtual TAviResult SetFormat(std::int64_t position, const void* format, std::int64_t size) = 0;
    // Writes Samples samples of Data at stream position Start (a frame for video). Positions
    // between the stream's end and Start are filled with empty samples, which a player shows
    // as a repeat of the sample before. A Start before the stream's end is refused.
    virtual TAviResult Write(std::int64_t start, std::int64_t samples, const void* data,
                             std::int64_t size, std::uint32_t flags) = 0;
    // Write of data that lies in a file: Spans of Source, one after the other. They go from
    // file to file in the kernel where it can, without passing through this process.
    // AVIERR_FILEREAD when Source cannot be read: nothing of the sample is kept, and the
    // stream can go on.
    virtual TAviResult WriteFrom(std::int64_t start, std::int64_t samples, TFileStream& source,
                                 const std::vector<TFileSpan>& spans, std::uint32_t flags) = 0;
    // Write of Size bytes at Data that Owner keeps: a stream that writes on a thread of its own
    // holds Owner until the bytes are in the file, so that the caller goes on at once. The
    // others write as Write does.
    virtual TAviResult WriteHeld(std::int64_t start, std::int64_t samples,
                                 std::shared_ptr<const void> /*owner*/, const void* data,
                                 std::int64_t size, std::uint32_t flags) {
        return Write(start, samples, data, size, flags);
    }
    // Write of one video frame whose rows lie top row first at TopRow, each RowStep bytes
    // after the one before, Size bytes as a frame of the stream's format: a compressing stream
    // takes them without a copy, and converts only the rows Changed in which the frame may
    // differ from the one written before it. AVIERR_UNSUPPORTED where the frame must come as
    // one block.
    virtual TAviResult WriteRows(std::int64_t, const std::uint8_t*, std::ptrdiff_t, std::int64_t,
                                 std::uint32_t, const TChangedRows&) {
        return AVIERR_UNSUPPORTED;
    }
    virtual const TAviStreamInfo& Info() const = 0;
    // Writes out what the stream still holds (a compressor's last frames); after it nothing
    // more is written. Returns 0 or the AVIERR_ of a write that failed on the way.
    virtual TAviResult Flush() { return AVIERR_OK; }
};

// An AVI file written from scratch: streams are made, given their format and written to;
// Close (or destruction) writes the headers, the index, and patches every size. Its streams
// may be written from different threads.
class TAviFile {
public:
    // Creates (or truncates) FileName. On failure nothing is returned and Error is set.
    static std::unique_ptr<TAviFile> Create(const std::string& fileName, TAviResult& error);
    virtual ~TAviFile() = default;

    // A new stream, before any frame of any stream is written; nullptr with Error set when
    // it cannot be made. The stream belongs to the file.
    virtual TAviStream* CreateStream(const TAviStreamInfo& info, TAviResult& error) = 0;
    // Finishes the file; the streams cannot be written afterwards. Returns 0 or an AVIERR_.
    virtual TAviResult Close() = 0;
    // The system's reason for the first write that failed (std::errc::no_space_on_device for a
    // full disk); empty while every write succeeded.
    virtual std::error_code WriteError() const = 0;
};

} // namespace vidmora
