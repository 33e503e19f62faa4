// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/avi/libav_codecs.h"

#include "platform/avi/avi_file.h"
#include "platform/avi/codec_dialog_hooks.h"
#include "platform/avi/libav_encoder.h"
#include "platform/core/diagnostic_log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <optional>

namespace vidmora {

namespace {

// CompressionQuality 10000 .. 1 onto Best .. Worst of an encoder's scale (either direction).
int QualityOnScale(int quality, int best, int worst) {
    const double share = (10000.0 - std::clamp(quality, 1, 10000)) / 9999.0;
    return static_cast<int>(std::lround(best + share * (worst - best)));
}

// Motion JPEG and MPEG-4 part 2: a fixed quantiser, 2 (visually lossless) to 31.
void FixedQuantiser(AVCodecContext& context, AVDictionary*&, const TCompressSettings& settings,
                    const std::string&) {
    context.flags |= AV_CODEC_FLAG_QSCALE;
    context.global_quality = FF_QP2LAMBDA * QualityOnScale(settings.Quality, 2, 31);
}

void MotionJpeg(AVCodecContext& context, AVDictionary*& options, const TCompressSettings& settings,
                const std::string& preset) {
    FixedQuantiser(context, options, settings, preset);
    context.color_range = AVCOL_RANGE_JPEG;
}

// x264's constant rate factor, 18 (visually lossless) to 51, with no B-frames so that frames
// come out in stream order, one packet per frame. Its "zerolatency" tune (no look-ahead, slice
// threads instead of frame threads) gives each frame's packet before the next frame comes.
void X264(AVCodecContext& context, AVDictionary*& options, const TCompressSettings& settings,
          const std::string& preset) {
    context.max_b_frames = 0;
    // libavcodec's default (frame and slice) would have x264 thread by frames again.
    context.thread_type = FF_THREAD_SLICE;
    av_dict_set(&options, "preset", preset.c_str(), 0);
    av_dict_set(&options, "tune", "zerolatency", 0);
    av_dict_set_int(&options, "crf", QualityOnScale(settings.Quality, 18, 51), 0);
}

// Pixels a second the encoder is given at most: the frame's area at the stream's rate.
double PixelRate(const AVCodecContext& context) {
    return static_cast<double>(context.width) * context.height * av_q2d(context.framerate);
}
constexpr double FullHd30 = 1920.0 * 1080.0 * 30.0;

// SVT-AV1 in low delay (every frame coded from earlier ones only, given out once coded), with
// its screen-content tools; CRF 30 (visually lossless on text) to 63. The presets keep up in
// real time on two cores (scripts/bench --quality): 10 up to half of 1920x1080 at 30 frames a
// second, 12 above (10 at 1920x1080 and 30 frames a second fell behind on a changing picture).
void SvtAv1(AVCodecContext& context, AVDictionary*& options, const TCompressSettings& settings,
            const std::string&) {
    const int preset = PixelRate(context) <= FullHd30 / 2 ? 10 : 12;
    av_dict_set_int(&options, "preset", preset, 0);
    av_dict_set_int(&options, "crf", QualityOnScale(settings.Quality, 30, 63), 0);
    av_dict_set(&options, "svtav1-params", "pred-struct=1:scm=1", 0);
}

// libaom in its real-time mode without look-ahead, tuned for screens, on the same CRF scale.
void AomAv1(AVCodecContext& context, AVDictionary*& options, const TCompressSettings& settings,
            const std::string&) {
    context.bit_rate = 0;
    av_dict_set(&options, "usage", "realtime", 0);
    av_dict_set_int(&options, "cpu-used", PixelRate(context) <= FullHd30 / 2 ? 7 : 8, 0);
    av_dict_set_int(&options, "lag-in-frames", 0, 0);
    av_dict_set_int(&options, "row-mt", 1, 0);
    av_dict_set_int(&options, "crf", QualityOnScale(settings.Quality, 30, 63), 0);
    av_dict_set(&options, "aom-params", "tune-content=screen", 0);
}

// libvpx's VP9 in real time, without look-ahead, rows in parallel, tuned for screens; CRF 20
// (visually lossless on text) to 63.
void Vp9(AVCodecContext& context, AVDictionary*& options, const TCompressSettings& settings,
         const std::string&) {
    context.bit_rate = 0;
    av_dict_set(&options, "deadline", "realtime", 0);
    av_dict_set_int(&options, "cpu-used", PixelRate(context) <= FullHd30 / 2 ? 7 : 8, 0);
    av_dict_set_int(&options, "lag-in-frames", 0, 0);
    av_dict_set_int(&options, "row-mt", 1, 0);
    av_dict_set_int(&options, "tune-content", 1, 0); // screen
    av_dict_set_int(&options, "crf", QualityOnScale(settings.Quality, 20, 63), 0);
}

void EncoderDefaults(AVCodecContext&, AVDictionary*&, const TCompressSettings&,
                     const std::string&) {}

AVPixelFormat Yuv420(int) {
    return AV_PIX_FMT_YUV420P;
}
AVPixelFormat JpegYuv420(int) {
    return AV_PIX_FMT_YUVJ420P;
}
AVPixelFormat Rgb555(int) {
    return AV_PIX_FMT_RGB555LE;
}
AVPixelFormat Bgr0(int) {
    return AV_PIX_FMT_BGR0;
}
AVPixelFormat Rgb24(int) {
    return AV_PIX_FMT_RGB24;
}
AVPixelFormat PlanarRgb(int) {
    return AV_PIX_FMT_GBRP;
}
// ZMBV keeps 8-bit frames with their palette and 16-bit ones at 5-5-5.
AVPixelFormat ZmbvFormat(int bitCount) {
    return bitCount == 8 ? AV_PIX_FMT_PAL8 : bitCount == 16 ? AV_PIX_FMT_RGB555LE : AV_PIX_FMT_BGR0;
}
AVPixelFormat PngFormat(int bitCount) {
    return bitCount == 8 ? AV_PIX_FMT_PAL8 : AV_PIX_FMT_RGB24;
}

// The enumeration order, measured at 1920x1080 on two cores: H.264 records in real time with
// small files that every player plays, so it is the default; then the real-time lossless
// Ut Video, then the others by their speed.
const TLibavCodecKind Kinds[] = {
    {"H264", "H.264", "H.264 / AVC (x264)", "libx264", 2, 1, 24, Yuv420, X264},
    {"ULRG", "Ut Video RGB", "Ut Video lossless RGB", "utvideo", 1, 1, 24, PlanarRgb,
     EncoderDefaults},
    {"MJPG", "Motion JPEG", "Motion JPEG", "mjpeg", 2, 1, 24, JpegYuv420, MotionJpeg},
    {"ZMBV", "ZMBV", "Zip Motion Blocks Video (lossless)", "zmbv", 1, 1, 24, ZmbvFormat,
     EncoderDefaults},
    {"FFV1", "FFV1", "FFV1 lossless video", "ffv1", 1, 1, 24, Bgr0, EncoderDefaults},
    {"HFYU", "Huffyuv", "Huffyuv lossless video", "huffyuv", 1, 1, 24, Rgb24, EncoderDefaults},
    {"FMP4", "MPEG-4", "MPEG-4 Part 2 video", "mpeg4", 2, 1, 24, Yuv420, FixedQuantiser},
    {"MPNG", "PNG", "PNG images (lossless)", "png", 1, 1, 24, PngFormat, EncoderDefaults},
    {"MSVC", "MS Video 1", "Microsoft Video 1", "msvideo1", 1, 4, 16, Rgb555, EncoderDefaults},
    // AV1 through the first of its encoders that libavcodec has.
    {"AV01", "AV1", "AV1 for screens (SVT-AV1)", "libsvtav1", 2, 1, 24, Yuv420, SvtAv1, 64},
    {"AV01", "AV1", "AV1 for screens (libaom)", "libaom-av1", 2, 1, 24, Yuv420, AomAv1},
    {"VP90", "VP9", "VP9 (libvpx, real time)", "libvpx-vp9", 2, 1, 24, Yuv420, Vp9},
};

std::uint32_t FourCCOf(const TLibavCodecKind& kind) {
    return MakeFourCC(kind.FourCC[0], kind.FourCC[1], kind.FourCC[2], kind.FourCC[3]);
}

// As "60.31.102".
std::string LibavcodecVersion() {
    const unsigned version = avcodec_version();
    return std::to_string(version >> 16) + '.' + std::to_string((version >> 8) & 0xFF) + '.' +
           std::to_string(version & 0xFF);
}

const char* const X264Presets[] = {"ultrafast", "superfast", "veryfast",
                                   "faster",    "fast",      "medium"};

class TLibavCodec final : public TVideoCodec {
public:
    explicit TLibavCodec(const TLibavCodecKind& kind) : FKind(kind) {}

    std::uint32_t FourCC() const override { return FourCCOf(FKind); }
    std::string Name() const override { return FKind.Name; }
    std::string Description() const override { return FKind.Description; }
    std::string Driver() const override { return std::string("libavcodec ") + FKind.Encoder; }
    bool Available() const override {
        return avcodec_find_encoder_by_name(FKind.Encoder) != nullptr;
    }

    bool Accepts(const BITMAPINFOHEADER& input) const override {
        const int bits = input.biBitCount;
        // Bottom-up uncompressed frames of the four depths a frame DIB has.
        return input.biSize >= sizeof(BITMAPINFOHEADER) && input.biCompression == 0 &&
               input.biPlanes == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32) &&
               input.biWidth >= FKind.MinimumSide && input.biHeight >= FKind.MinimumSide &&
               input.biWidth <= 16384 && input.biHeight <= 16384 &&
               input.biWidth % FKind.SizeMultiple == 0 && input.biHeight % FKind.SizeMultiple == 0;
    }

    bool HasAbout() const override { return true; }
    bool HasConfigure() const override { return IsX264(); }

    void About(QWidget* parent) override {
        const auto show = CodecDialogHooks().About;
        if (!show) return;
        const AVCodec* encoder = avcodec_find_encoder_by_name(FKind.Encoder);
        const std::string encoderName = encoder ? encoder->long_name : FKind.Encoder;
        show({FKind.Name, FKind.Description, FKind.FourCC,
              encoderName + " (libavcodec " + LibavcodecVersion() + ")"},
             parent);
    }

    void Configure(QWidget* parent) override {
        const auto choose = CodecDialogHooks().Configure;
        if (!IsX264() || !choose) return;
        const std::optional<std::string> chosen = choose(
            {FKind.Name, {std::begin(X264Presets), std::end(X264Presets)}, Preset()}, parent);
        if (!chosen) return;
        std::lock_guard guard(FLock);
        FPreset = *chosen;
    }

    std::unique_ptr<TFrameEncoder> MakeEncoder(const std::vector<std::uint8_t>& format,
                                               const TCompressSettings& settings, int pictures,
                                               TAviResult& error) override {
        BITMAPINFOHEADER input{};
        if (format.size() < sizeof input) {
            error = AVIERR_BADFORMAT;
            return nullptr;
        }
        std::memcpy(&input, format.data(), sizeof input);
        if (!Accepts(input)) {
            error = AVIERR_BADFORMAT;
            return nullptr;
        }
        return MakeLibavEncoder(FKind, format, settings, Preset(), pictures, error);
    }

private:
    bool IsX264() const { return FKind.Tune == X264; }
    std::string Preset() const {
        std::lock_guard guard(FLock);
        return FPreset;
    }

    const TLibavCodecKind& FKind;
    mutable std::mutex FLock;
    std::string FPreset = DefaultX264Preset;
};

} // namespace

const TLibavCodecKind* BuiltInCodecKind(std::uint32_t fourCC) {
    const auto kind = std::find_if(std::begin(Kinds), std::end(Kinds), [&](const auto& each) {
        return FourCCOf(each) == fourCC && avcodec_find_encoder_by_name(each.Encoder);
    });
    return kind == std::end(Kinds) ? nullptr : &*kind;
}

bool IsIntraOnlyVideo(std::uint32_t fourCC) {
    const auto kind = std::find_if(std::begin(Kinds), std::end(Kinds),
                                   [&](const auto& each) { return FourCCOf(each) == fourCC; });
    if (kind == std::end(Kinds)) return false;
    const AVCodec* encoder = avcodec_find_encoder_by_name(kind->Encoder);
    const AVCodecDescriptor* descriptor = encoder ? avcodec_descriptor_get(encoder->id) : nullptr;
    return descriptor && (descriptor->props & AV_CODEC_PROP_INTRA_ONLY) != 0;
}

namespace {

void LogLibavMessage(void* context, int level, const char* format, va_list arguments) {
    if (level <= AV_LOG_ERROR) {
        va_list copy;
        va_copy(copy, arguments);
        char line[1024];
        int prefix = 1;
        av_log_format_line2(context, level, format, copy, line, sizeof line, &prefix);
        va_end(copy);
        LogDiagnostic(std::string("libav: ") + line);
    }
    av_log_default_callback(context, level, format, arguments);
}

} // namespace

std::vector<std::shared_ptr<TVideoCodec>> BuiltInVideoCodecs() {
    // Encoders report their statistics and notes on the log; only errors are for the user, and
    // they go into the diagnostic log too.
    av_log_set_level(AV_LOG_ERROR);
    av_log_set_callback(LogLibavMessage);
    // SVT-AV1 writes its notes onto standard error itself, unless told to say errors only.
    setenv("SVT_LOG", "1", 0);
    std::vector<std::shared_ptr<TVideoCodec>> codecs;
    for (const TLibavCodecKind& kind : Kinds) {
        const auto listed = std::find_if(codecs.begin(), codecs.end(), [&](const auto& codec) {
            return codec->FourCC() == FourCCOf(kind);
        });
        if (listed == codecs.end())
            codecs.push_back(std::make_shared<TLibavCodec>(kind));
        else if (!(*listed)->Available()) // a later encoder of the FourCC stands in
            *listed = std::make_shared<TLibavCodec>(kind);
    }
    return codecs;
}

} // namespace vidmora
