#pragma once

#include "platform/avi/avi_file.h"

#include <cstdint>
#include <memory>

namespace vidmora {

// How a stream's frames are compressed: the codec (fccHandler; 0 writes them uncompressed)
// and its settings.
struct TAviCompressOptions {
    std::uint32_t fccType = 0;
    std::uint32_t fccHandler = 0;
    std::uint32_t dwKeyFrameEvery = 0;
    std::uint32_t dwQuality = 0;
    std::uint32_t dwBytesPerSecond = 0;
    std::uint32_t dwFlags = 0;
};

// A stream that compresses what is written to it and writes the result to Plain, which must
// outlive it. With fccHandler 0 everything passes through unchanged; any other handler names
// an installed compressor (AVIERR_NOCOMPRESSOR when there is none). SetFormat takes the frame
// DIB format of the frames to come and gives Plain the codec's output format (AVIERR_BADFORMAT
// when the codec refuses the frames, AVIERR_COMPRESSOR when it cannot start).
//
// Frames are compressed on a worker thread, fed through a short queue: Write makes the frame
// ready for the codec (its pixel format) and returns while the frames before it are being
// compressed, and waits only while the queue is full. Compressed frames go to Plain at the
// positions of their frames, key frames flagged, on the thread that writes (Write, WriteFrom,
// Flush), so Plain's file sees one thread. A failure of the codec comes back from a later Write or
// from Flush as AVIERR_COMPRESSOR.
std::unique_ptr<TAviStream>
MakeCompressedStream(TAviStream& plain, const TAviCompressOptions& options, TAviResult& error);

} // namespace vidmora
