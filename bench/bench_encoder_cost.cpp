// SPDX-License-Identifier: GPL-3.0-or-later
// The encoder's own cost: frames compressed by the encoder of a built-in codec opened as a
// recording opens it (60 frames a second, Record_MSPF 16, CompressionQuality 10000, a key frame
// every 300), one after another, with nothing else. The frames come on the standard input as
// raw 32-bit frames, blue, green, red and a fourth byte, top row first (what
// `ffmpeg -f rawvideo -pix_fmt bgr0` writes); each is converted into the encoder's pixel format
// first, which does not count. Prints what the encoder took:
//   frames <count> cpu <CPU seconds> bytes <compressed bytes>
// The CPU seconds count every thread of the process from the first frame read to the last
// packet, less what the reading thread spent reading and converting. Driven by
// scripts/bench --encoder-cost.
//   bench_encoder_cost WIDTH HEIGHT FOURCC
#include "platform/avi/libav_codecs.h"
#include "platform/avi/libav_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

using namespace vidmora;

namespace {

double CpuSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

// Hands every packet the encoder has ready over; false on an error.
bool TakePackets(AVCodecContext& context, AVPacket& packet, long long& bytes) {
    for (;;) {
        const int received = avcodec_receive_packet(&context, &packet);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
        if (received < 0) return false;
        bytes += packet.size;
        av_packet_unref(&packet);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_encoder_cost WIDTH HEIGHT FOURCC\n");
        return 2;
    }
    const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
    const TLibavCodecKind* kind = BuiltInCodecKind(FourCCFromText(argv[3]));
    if (width <= 0 || height <= 0 || !kind) {
        std::fprintf(stderr, "bench_encoder_cost: no such frame size or codec\n");
        return 2;
    }
    TCompressSettings settings;
    settings.Quality = 10000;
    settings.KeyFrameEvery = 300;
    settings.Rate = 60;
    settings.FrameIntervalMs = 16;
    AVCodecContext* context =
        OpenLibavEncoder(*kind, width, height, 32, settings, DefaultX264Preset);
    if (!context) {
        std::fprintf(stderr, "bench_encoder_cost: the encoder cannot be opened\n");
        return 1;
    }
    const bool rgb = av_pix_fmt_desc_get(context->pix_fmt)->flags & AV_PIX_FMT_FLAG_RGB;
    SwsContext* converter =
        sws_getContext(width, height, AV_PIX_FMT_BGR0, context->width, context->height,
                       context->pix_fmt, rgb ? SWS_POINT : SWS_BICUBIC, nullptr, nullptr, nullptr);
    AVPacket* packet = av_packet_alloc();
    if (!converter || !packet) return 1;

    std::vector<std::uint8_t> input(static_cast<std::size_t>(width) * 4 * height);
    const std::uint8_t* const inputPlanes[4] = {input.data()};
    const int inputStrides[4] = {width * 4};
    const double cpuAtStart = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    double notTheEncoder = 0; // the reading thread's CPU seconds outside the encoder
    long long frames = 0, bytes = 0;
    for (;;) {
        const double readStart = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        if (std::fread(input.data(), input.size(), 1, stdin) != 1) break;
        // A frame of its own each time: an encoder with frame threads still holds the last ones.
        AVFrame* frame = av_frame_alloc();
        if (!frame) return 1;
        frame->format = context->pix_fmt;
        frame->width = context->width;
        frame->height = context->height;
        if (av_frame_get_buffer(frame, 0) < 0) return 1;
        sws_scale(converter, inputPlanes, inputStrides, 0, height, frame->data, frame->linesize);
        frame->pts = frames++;
        notTheEncoder += CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - readStart;
        const int sent = avcodec_send_frame(context, frame);
        av_frame_free(&frame);
        if (sent < 0 || !TakePackets(*context, *packet, bytes)) return 1;
    }
    if (avcodec_send_frame(context, nullptr) < 0 || !TakePackets(*context, *packet, bytes))
        return 1;
    const double cpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuAtStart - notTheEncoder;
    std::printf("frames %lld cpu %.2f bytes %lld\n", frames, cpu, bytes);
    av_packet_free(&packet);
    sws_freeContext(converter);
    avcodec_free_context(&context);
    return 0;
}
