// SPDX-License-Identifier: GPL-3.0-or-later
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
    // The milliseconds between the frames written to the stream (the recorder's Record_MSPF);
    // 0 when unknown. It bounds how long the codec's threads may hold a frame back.
    std::uint32_t FrameIntervalMs = 0;
};

// A stream that compresses what is written to it and writes the result to Plain, which must
// outlive it. With fccHandler 0 everything passes through unchanged; any other handler names
// an installed compressor (AVIERR_NOCOMPRESSOR when there is none). SetFormat takes the frame
// DIB format of the frames to come and gives Plain the codec's output format (AVIERR_BADFORMAT
// when the codec refuses the frames, AVIERR_COMPRESSOR when it cannot start).
//
// Frames are compressed on a worker thread, fed through a short queue: Write makes the frame
// ready for the codec (its pixel format) and returns while the frames before it are being
// compressed, and waits only while the queue is full. Each compressed frame goes to Plain as
// soon as the codec gives it, from the worker thread (from Flush for the codec's last ones), at
// the position of its frame, key frames flagged; Plain's file takes writes from several threads.
// A failure comes back from a later Write or from Flush: AVIERR_COMPRESSOR for the codec,
// AVIERR_FILEWRITE (or Plain's other error) for the file.
std::unique_ptr<TAviStream>
MakeCompressedStream(TAviStream& plain, const TAviCompressOptions& options, TAviResult& error);

} // namespace vidmora
