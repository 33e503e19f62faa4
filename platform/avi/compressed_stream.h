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
// outlive it. With fccHandler 0 everything passes through unchanged; any other handler gives
// nullptr and AVIERR_NOCOMPRESSOR, as there are no codecs yet.
std::unique_ptr<TAviStream>
MakeCompressedStream(TAviStream& plain, const TAviCompressOptions& options, TAviResult& error);

} // namespace vidmora
