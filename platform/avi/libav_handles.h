// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

#include <memory>

namespace vidmora {

// Owners of FFmpeg's objects, freed by the library's own functions, for the saves that write
// through libavformat.

// Frees with a function of FFmpeg's that takes the object's address (av_packet_free, ...).
template <auto Free> struct TFreeWith {
    template <typename T> void operator()(T* pointer) const { Free(&pointer); }
};
using TPacketHandle = std::unique_ptr<AVPacket, TFreeWith<av_packet_free>>;
using TFrameHandle = std::unique_ptr<AVFrame, TFreeWith<av_frame_free>>;
using TCodecContextHandle = std::unique_ptr<AVCodecContext, TFreeWith<avcodec_free_context>>;

// An output file's context, its file closed first.
struct TOutputFree {
    void operator()(AVFormatContext* context) const {
        if (context->pb) avio_closep(&context->pb);
        avformat_free_context(context);
    }
};
using TOutputHandle = std::unique_ptr<AVFormatContext, TOutputFree>;

} // namespace vidmora
