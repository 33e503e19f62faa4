// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/avi/libav_encoder.h"

#include "platform/avi/avi_file.h"
#include "platform/avi/row_block_converter.h"
#include "platform/core/diagnostic_log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/cpu.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <utility>

namespace vidmora {

namespace {

// Logs a libav call's failure in libav's own words; the codec's failure for the caller.
TAviResult Failed(const char* call, int code) {
    char reason[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, reason, sizeof reason);
    LogDiagnostic(std::string("libav: ") + call + ": " + reason);
    return AVIERR_COMPRESSOR;
}

int RoundUp(int value, int multiple) {
    return (value + multiple - 1) / multiple * multiple;
}

// Threads that hold no frame back much longer than a second. Each frame thread holds a frame
// until the next one comes: with frames Interval ms apart, as many frame threads as frames come
// in a second, else slice threads where the encoder has them. An unknown interval leaves the
// encoder as many frame threads as there are cores.
void ChooseThreads(AVCodecContext& context, const AVCodec& encoder, int intervalMs) {
    context.thread_count = 0; // as many as there are cores
    if (intervalMs <= 0 || !(encoder.capabilities & AV_CODEC_CAP_FRAME_THREADS)) return;
    const int cores = av_cpu_count();
    const int frameThreads = std::min(cores, (1000 + intervalMs - 1) / intervalMs);
    if (frameThreads < cores && (encoder.capabilities & AV_CODEC_CAP_SLICE_THREADS))
        context.thread_type = FF_THREAD_SLICE;
    else
        context.thread_count = frameThreads;
}

// Frames are converted, never scaled. From RGB frames into an RGB format, SWS_POINT has swscale
// convert each pixel by itself (into 5-bit RGB by cutting the low bits); the other flags take it
// through YUV with chroma at half the width, which smears colours across their edges and spoils
// the last column of an odd width. Into YUV, chroma is averaged bicubically.
int ConversionFlags(AVPixelFormat target) {
    return (av_pix_fmt_desc_get(target)->flags & AV_PIX_FMT_FLAG_RGB) ? SWS_POINT : SWS_BICUBIC;
}

class TLibavEncoder final : public TFrameEncoder {
public:
    ~TLibavEncoder() override {
        sws_freeContext(FScaler);
        for (AVFrame*& frame : FFrames)
            av_frame_free(&frame);
        av_frame_free(&FLastFrame);
        av_packet_free(&FPacket);
        avcodec_free_context(&FContext);
    }

    bool Open(const TLibavCodecKind& kind, const std::vector<std::uint8_t>& format,
              const TCompressSettings& settings, const std::string& preset, int pictures) {
        BITMAPINFOHEADER input;
        std::memcpy(&input, format.data(), sizeof input);
        FWidth = input.biWidth;
        FHeight = input.biHeight;
        FBitCount = input.biBitCount;
        FSourceFormat = DibPixelFormat(FBitCount);
        const std::size_t paletteAt = input.biSize;
        if (FBitCount == 8) {
            // A DIB colour entry is blue, green, red, 0; libavcodec's is the same word with alpha.
            for (int i = 0; i < 256; ++i) {
                std::uint32_t entry = 0;
                if (paletteAt + 4 * (i + 1) <= format.size())
                    std::memcpy(&entry, &format[paletteAt + 4 * i], 4);
                FPalette[i] = entry | 0xFF000000u;
            }
        }

        FContext = OpenLibavEncoder(kind, FWidth, FHeight, FBitCount, settings, preset);
        if (!FContext) return false;

        if (FContext->pix_fmt != FSourceFormat) {
            FScaler =
                sws_getContext(FWidth, FHeight, FSourceFormat, FWidth, FHeight, FContext->pix_fmt,
                               ConversionFlags(FContext->pix_fmt), nullptr, nullptr, nullptr);
            if (!FScaler) return false;
            FRowConverter = std::make_unique<TRowBlockConverter>(
                FWidth, FHeight, FSourceFormat, FContext->pix_fmt,
                ConversionFlags(FContext->pix_fmt));
        }
        FPacket = av_packet_alloc();
        FLastFrame = av_frame_alloc();
        if (!FPacket || !FLastFrame) return false;
        // Reference-counted frames: the encoder keeps a reference instead of a copy. An encoder
        // with frame threads holds on to a frame for a while after it was sent, so there are
        // enough frames that the next one taken in turn is free again.
        FPictureFrames.assign(static_cast<std::size_t>(pictures), 0);
        const int frames = pictures + std::max(FContext->thread_count, 1) + 1;
        for (int i = 0; i < frames; ++i) {
            AVFrame* frame = av_frame_alloc();
            if (!frame) return false;
            FFrames.push_back(frame);
            frame->format = FContext->pix_fmt;
            frame->width = FContext->width;
            frame->height = FContext->height;
            if (av_frame_get_buffer(frame, 0) < 0) return false;
        }
        FStaleRows.assign(FFrames.size(), TChangedRows::Every());

        BITMAPINFOHEADER output{};
        const int extra = FContext->extradata ? FContext->extradata_size : 0;
        output.biSize = static_cast<std::uint32_t>(sizeof output + extra);
        output.biWidth = FContext->width;
        output.biHeight = FContext->height;
        output.biPlanes = 1;
        output.biBitCount = static_cast<std::uint16_t>(kind.CodedBitCount);
        output.biCompression =
            MakeFourCC(kind.FourCC[0], kind.FourCC[1], kind.FourCC[2], kind.FourCC[3]);
        output.biSizeImage =
            static_cast<std::uint32_t>(DibRowBytes(FContext->width, 24) * FContext->height);
        FOutputFormat.resize(sizeof output + extra);
        std::memcpy(FOutputFormat.data(), &output, sizeof output);
        if (extra > 0)
            std::memcpy(FOutputFormat.data() + sizeof output, FContext->extradata, extra);
        return true;
    }

    const std::vector<std::uint8_t>& OutputFormat() const override { return FOutputFormat; }

    TAviResult Prepare(int picture, const std::uint8_t* topRow, std::ptrdiff_t rowStep,
                       const TChangedRows& changed) override {
        const int index = FNextFrame;
        FPictureFrames[picture] = index;
        AVFrame* frame = FFrames[index];
        FNextFrame = (FNextFrame + 1) % static_cast<int>(FFrames.size());
        // Should the encoder still hold the frame, it gets a new buffer with the same pixels.
        if (av_frame_make_writable(frame) < 0) return AVIERR_MEMORY;
        // The frame holds an earlier picture: only the rows changed since then are taken anew.
        for (TChangedRows& stale : FStaleRows)
            stale.Add(changed);
        TChangedRows rows = std::exchange(FStaleRows[index], TChangedRows::Every());
        if (FBitCount != 24 && FBitCount != 32) rows.AddEvery();
        const TAviResult result = TakeRows(*frame, topRow, rowStep, rows);
        if (result != AVIERR_OK) return result;
        FStaleRows[index] = TChangedRows::NoRows();
        PadEdges(*frame);
        return AVIERR_OK;
    }

    TAviResult Encode(int picture, std::int64_t position, bool key,
                      const TPacketSink& sink) override {
        AVFrame* frame = FFrames[FPictureFrames[picture]];
        // Kept for EncodeAgain: a reference, no copy.
        av_frame_unref(FLastFrame);
        if (av_frame_ref(FLastFrame, frame) < 0) return AVIERR_MEMORY;
        return Send(*frame, position, key, sink);
    }

    TAviResult EncodeAgain(std::int64_t position, bool key, const TPacketSink& sink) override {
        if (!FLastFrame->buf[0]) return AVIERR_UNSUPPORTED;
        return Send(*FLastFrame, position, key, sink);
    }

    TAviResult TakeReady(const TPacketSink& sink) override { return ReceivePackets(sink); }

    bool HoldsFramesUntilMoreCome() const override {
        return std::strcmp(FContext->codec->name, "libsvtav1") == 0;
    }

    TAviResult Finish(const TPacketSink& sink) override {
        if (const int sent = avcodec_send_frame(FContext, nullptr); sent < 0)
            return Failed("avcodec_send_frame", sent);
        return ReceivePackets(sink);
    }

private:
    TAviResult Send(AVFrame& frame, std::int64_t position, bool key, const TPacketSink& sink) {
        frame.pts = position;
        frame.pict_type = key ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
        if (const int sent = avcodec_send_frame(FContext, &frame); sent < 0)
            return Failed("avcodec_send_frame", sent);
        return ReceivePackets(sink);
    }

    // Converts (or copies) Rows of the frame whose top row is at TopRow into Frame.
    TAviResult TakeRows(AVFrame& frame, const std::uint8_t* topRow, std::ptrdiff_t rowStep,
                        const TChangedRows& rows) {
        const std::uint8_t* source[4] = {
            topRow, FBitCount == 8 ? reinterpret_cast<const std::uint8_t*>(FPalette) : nullptr};
        const int sourceStrides[4] = {static_cast<int>(rowStep), 0};
        if (!FScaler) {
            const int rowBytes = static_cast<int>(
                std::min<std::int64_t>(DibRowBytes(FWidth, FBitCount), frame.linesize[0]));
            const auto copy = [&](int first, int end) {
                av_image_copy_plane(frame.data[0] + std::ptrdiff_t{first} * frame.linesize[0],
                                    frame.linesize[0], source[0] + first * rowStep,
                                    sourceStrides[0], rowBytes, end - first);
            };
            if (rows.IsEvery()) copy(0, FHeight);
            for (const TRowSpan& span : rows.Spans())
                copy(span.First, span.End);
            if (FBitCount == 8) std::memcpy(frame.data[1], FPalette, sizeof FPalette);
            return AVIERR_OK;
        }
        if (rows.IsEvery()) {
            sws_scale(FScaler, source, sourceStrides, 0, FHeight, frame.data, frame.linesize);
            return AVIERR_OK;
        }
        return FRowConverter->Convert(topRow, rowStep, rows, frame) ? AVIERR_OK : AVIERR_COMPRESSOR;
    }

    // Fills the padding of a packed frame with copies of the last column and row.
    void PadEdges(AVFrame& frame) const {
        if (FContext->width == FWidth && FContext->height == FHeight) return;
        const int pixelBytes =
            av_get_padded_bits_per_pixel(av_pix_fmt_desc_get(FContext->pix_fmt)) / 8;
        for (int y = 0; y < FHeight; ++y) {
            std::uint8_t* row = frame.data[0] + static_cast<std::ptrdiff_t>(y) * frame.linesize[0];
            for (int x = FWidth; x < FContext->width; ++x)
                std::memcpy(row + x * pixelBytes, row + (FWidth - 1) * pixelBytes, pixelBytes);
        }
        const std::uint8_t* last =
            frame.data[0] + static_cast<std::ptrdiff_t>(FHeight - 1) * frame.linesize[0];
        for (int y = FHeight; y < FContext->height; ++y)
            std::memcpy(frame.data[0] + static_cast<std::ptrdiff_t>(y) * frame.linesize[0], last,
                        static_cast<std::size_t>(FContext->width) * pixelBytes);
    }

    TAviResult ReceivePackets(const TPacketSink& sink) {
        for (;;) {
            const int received = avcodec_receive_packet(FContext, FPacket);
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return AVIERR_OK;
            if (received < 0) return Failed("avcodec_receive_packet", received);
            // The packet's buffer moves on with it.
            AVPacket* kept = av_packet_alloc();
            if (!kept) return AVIERR_MEMORY;
            av_packet_move_ref(kept, FPacket);
            const std::shared_ptr<const void> owner(kept, [](const void* packet) {
                auto* freed = static_cast<AVPacket*>(const_cast<void*>(packet));
                av_packet_free(&freed);
            });
            const TAviResult written = sink(
                {kept->pts, kept->data, kept->size, (kept->flags & AV_PKT_FLAG_KEY) != 0, owner});
            if (written != AVIERR_OK) return written;
        }
    }

    int FWidth = 0, FHeight = 0, FBitCount = 0;
    AVPixelFormat FSourceFormat = AV_PIX_FMT_NONE;
    std::uint32_t FPalette[256] = {};
    AVCodecContext* FContext = nullptr;
    SwsContext* FScaler = nullptr;
    std::vector<AVFrame*> FFrames;
    std::vector<int> FPictureFrames; // the frame each picture is in
    // For each frame, the rows that changed since the picture it holds was prepared.
    std::vector<TChangedRows> FStaleRows;
    std::unique_ptr<TRowBlockConverter> FRowConverter; // for frames where some rows changed
    int FNextFrame = 0;
    AVPacket* FPacket = nullptr;
    AVFrame* FLastFrame = nullptr; // the frame compressed last
    std::vector<std::uint8_t> FOutputFormat;
};

} // namespace

AVPixelFormat DibPixelFormat(int bitCount) {
    switch (bitCount) {
    case 8:
        return AV_PIX_FMT_PAL8;
    case 16:
        return AV_PIX_FMT_RGB555LE;
    case 24:
        return AV_PIX_FMT_BGR24;
    default:
        return AV_PIX_FMT_BGR0;
    }
}

AVCodecContext* OpenLibavEncoder(const TLibavCodecKind& kind, int width, int height, int bitCount,
                                 const TCompressSettings& settings, const std::string& preset) {
    const AVCodec* encoder = avcodec_find_encoder_by_name(kind.Encoder);
    AVCodecContext* context = encoder ? avcodec_alloc_context3(encoder) : nullptr;
    if (!context) return nullptr;
    context->width = RoundUp(width, kind.PadTo);
    context->height = RoundUp(height, kind.PadTo);
    context->pix_fmt = kind.EncoderFormat(bitCount);
    context->time_base = AVRational{settings.Scale, settings.Rate};
    context->framerate = AVRational{settings.Rate, settings.Scale};
    ChooseThreads(*context, *encoder, settings.FrameIntervalMs);
    if (settings.KeyFrameEvery > 0) context->gop_size = settings.KeyFrameEvery;
    AVDictionary* options = nullptr;
    kind.Tune(*context, options, settings, preset);
    const int opened = avcodec_open2(context, encoder, &options);
    av_dict_free(&options);
    if (opened < 0) {
        Failed("avcodec_open2", opened);
        avcodec_free_context(&context);
    }
    return context;
}

std::unique_ptr<TFrameEncoder> MakeLibavEncoder(const TLibavCodecKind& kind,
                                                const std::vector<std::uint8_t>& format,
                                                const TCompressSettings& settings,
                                                const std::string& preset, int pictures,
                                                TAviResult& error) {
    auto encoder = std::make_unique<TLibavEncoder>();
    if (!encoder->Open(kind, format, settings, preset, pictures)) {
        error = AVIERR_COMPRESSOR;
        return nullptr;
    }
    error = AVIERR_OK;
    return encoder;
}

} // namespace vidmora
