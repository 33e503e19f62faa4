// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/avi/video_codec.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <string>

struct AVCodecContext;
struct AVDictionary;

namespace vidmora {

// How one compressor drives its libavcodec encoder.
struct TLibavCodecKind {
    const char* FourCC;
    const char* Name;
    const char* Description;
    const char* Encoder;
    // Frames must have sizes that are multiples of this (2 where chroma is subsampled).
    int SizeMultiple;
    // The encoder works on blocks of this size: frames are padded with their last row and
    // column up to it, and the stream has the padded size.
    int PadTo;
    // biBitCount of the compressed stream's format (what the decoder goes by).
    int CodedBitCount;
    // The encoder's pixel format for frames of BitCount bits.
    AVPixelFormat (*EncoderFormat)(int bitCount);
    // Sets quality and other options beyond the key-frame interval.
    void (*Tune)(AVCodecContext& context, AVDictionary*& options, const TCompressSettings& settings,
                 const std::string& preset);
    // Frames must be at least this wide and high.
    int MinimumSide = 1;
};

// libavcodec's pixel format of frame DIB rows of BitCount bits.
AVPixelFormat DibPixelFormat(int bitCount);

// Kind's encoder opened for frames of Width x Height pixels of BitCount bits as a compressing
// stream opens it (the padded size, the encoder's pixel format, time base, threads, key-frame
// interval and quality); null when it cannot be opened (logged). The caller frees it.
AVCodecContext* OpenLibavEncoder(const TLibavCodecKind& kind, int width, int height, int bitCount,
                                 const TCompressSettings& settings, const std::string& preset);

// An encoder of Kind with Pictures pictures for frames of Format (a frame DIB header and colour
// table); null with Error set when the encoder cannot be opened.
std::unique_ptr<TFrameEncoder> MakeLibavEncoder(const TLibavCodecKind& kind,
                                                const std::vector<std::uint8_t>& format,
                                                const TCompressSettings& settings,
                                                const std::string& preset, int pictures,
                                                TAviResult& error);

} // namespace vidmora
