// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/avi/gif_save.h"

#include "platform/avi/avi_file.h"
#include "platform/avi/bitmap_info_header.h"
#include "platform/avi/libav_encoder.h"
#include "platform/avi/libav_handles.h"
#include "platform/avi/muxer_names.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace vidmora {

namespace {

// The pictures go into the palette filters as 32-bit RGB, the one format both take.
constexpr AVPixelFormat FilterFormat = AV_PIX_FMT_RGB32;
// GIF counts its delays in hundredths of a second.
constexpr AVRational GifTime{1, 100};

using TGraphHandle = std::unique_ptr<AVFilterGraph, TFreeWith<avfilter_graph_free>>;
// Deleter for the scaler's unique_ptr, which Keep also releases by hand when libswscale takes the
// context over.
struct TScalerFree {
    void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
};

// Turns a recording into a GIF in two runs over the same Pass: the first feeds palettegen and
// keeps its palette, the second maps the pictures onto that palette and encodes them. In both,
// pictures go from TakePicture to Keep, which holds one picture until a later time step begins,
// then through SendHeld into the filter graph and out by TakeFiltered. While writing, EncodeFrame
// likewise holds one packet, since its duration is known only when the next arrives. Times are
// counted in steps of 1/FFps s until WriteHeldPacket converts them.
class TGifWriter {
public:
    TGifWriter(const TGifSettings& settings, TAviReadStream& video, std::error_code* writeError)
        : FSettings(settings), FVideo(video), FWriteError(writeError) {}

    // The order matters: ReadFormat sets the sizes the graph needs, the palette pass must fill
    // FPalette before the writing graph is built, and the output must be open before the second
    // pass encodes into it.
    TAviResult Save(const std::string& fileName, const TSaveProgress& progress) {
        if (const TAviResult error = ReadFormat()) return error;
        if (const TAviResult error = Pass(false, progress)) return error;
        // palettegen gives a palette only after at least one picture, so a recording of nothing
        // but empty frames ends here, before a file is created.
        if (!FPalette) return AVIERR_NODATA;
        if (const TAviResult error = OpenOutput(fileName)) return error;
        if (const TAviResult error = Pass(true, progress)) return error;
        // The second pass leaves the last packet held, as no later one tells its end; it lasts
        // until the recording ends. It has to go in before the trailer, where the muxer finishes
        // the last picture.
        if (const TAviResult error = WriteHeldPacket(EndSlotTime())) return error;
        if (const int error = av_write_trailer(FOutput.get()); error < 0)
            return Failed(error, AVIERR_FILEWRITE);
        // Closed here and not left to the handle, because buffered bytes may be written only now
        // and a full disk must still be reported.
        if (const int error = avio_closep(&FOutput->pb); error < 0)
            return Failed(error, AVIERR_FILEWRITE);
        return AVIERR_OK;
    }

private:
    TAviResult ReadFormat() {
        const std::vector<std::uint8_t>& format = FVideo.Format();
        if (format.size() < sizeof(BITMAPINFOHEADER)) return AVIERR_BADFORMAT;
        // Copied out, because the bytes of the vector need not be aligned for the struct.
        std::memcpy(&FHeader, format.data(), sizeof FHeader);
        FWidth = FHeader.biWidth;
        FHeight = std::abs(FHeader.biHeight);
        const TAviStreamInfo& info = FVideo.Info();
        if (FWidth <= 0 || FHeight <= 0 || info.dwRate == 0 || info.dwScale == 0)
            return AVIERR_BADFORMAT;
        // Seconds that one stream position lasts: scale 1001 and rate 30000 give about 0.0334.
        FPositionSeconds = static_cast<double>(info.dwScale) / info.dwRate;
        // A recording of 1920 x 1080 with Width 0 is cut to 1280 wide, and the height follows as
        // 1080 * 1280 / 1920 = 720.
        const int wanted =
            FSettings.Width > 0 ? FSettings.Width : std::min(FWidth, TGifSettings::MostWidth);
        FOutWidth = std::clamp(wanted, 1, 16384);
        // At least one row, as a very wide and low picture could otherwise round to a height of 0.
        FOutHeight = std::max(
            1, static_cast<int>(std::lround(static_cast<double>(FHeight) * FOutWidth / FWidth)));
        // More than 100 steps a second would be shorter than the hundredth of a second GIF can
        // express; at least 1 keeps the time base 1/FFps valid.
        FFps = std::clamp(FSettings.Fps, 1, 100);
        if (FHeader.biCompression == 0) {
            // Uncompressed frame DIBs, bottom-up; 8-bit ones with their colour table.
            FSourceFormat = DibPixelFormat(FHeader.biBitCount);
            // The colour table starts right after the header, at biSize. Entries that the format
            // is too short to hold stay zero.
            for (int i = 0; i < 256 && FHeader.biBitCount == 8; ++i)
                if (FHeader.biSize + 4 * (i + 1) <= format.size()) {
                    std::memcpy(&FPaletteEntries[i], &format[FHeader.biSize + 4 * i], 4);
                    // The fourth byte of a DIB colour is reserved, while libswscale reads it as
                    // alpha, so it is set to opaque.
                    FPaletteEntries[i] |= 0xFF000000u;
                }
        }
        return AVIERR_OK;
    }

    // A decoder of the recorded video, made anew for each pass.
    TAviResult OpenDecoder() {
        // A decoder that was drained at the end of a pass takes no more packets, and its reference
        // pictures belong to the end of the clip.
        FDecoder.reset();
        // FDecoder staying null is how Pass and TakePicture know that the frames are uncompressed.
        if (FHeader.biCompression == 0) return AVIERR_OK;
        const AVCodec* codec = avcodec_find_decoder(VideoCodecOfFourCC(FHeader.biCompression));
        if (!codec) return AVIERR_UNSUPPORTED;
        FDecoder.reset(avcodec_alloc_context3(codec));
        if (!FDecoder) return AVIERR_MEMORY;
        FDecoder->codec_tag = FHeader.biCompression;
        FDecoder->width = FWidth;
        FDecoder->height = FHeight;
        FDecoder->bits_per_coded_sample = FHeader.biBitCount;
        const std::vector<std::uint8_t>& format = FVideo.Format();
        // What lies between the fixed header and biSize is the codec's own setup data: a biSize of
        // 56 leaves 56 - 40 = 16 bytes. The size of the format caps it, so a biSize that is too
        // large does not read past the end.
        const std::size_t end = std::min<std::size_t>(FHeader.biSize, format.size());
        if (end > sizeof FHeader) {
            const std::size_t size = end - sizeof FHeader;
            // libavcodec requires zeroed padding after the data, as its bit readers may read
            // beyond the end. The context owns the block and frees it.
            FDecoder->extradata =
                static_cast<std::uint8_t*>(av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
            if (!FDecoder->extradata) return AVIERR_MEMORY;
            std::memcpy(FDecoder->extradata, format.data() + sizeof FHeader, size);
            FDecoder->extradata_size = static_cast<int>(size);
        }
        return avcodec_open2(FDecoder.get(), codec, nullptr) < 0 ? AVIERR_UNSUPPORTED : AVIERR_OK;
    }

    // The palette pass (Writing false) or the writing pass: every picture of the recording in
    // order, one for each step of 1/Fps s in which the picture changed.
    TAviResult Pass(bool writing, const TSaveProgress& progress) {
        // The decoder and the graph are made anew, and the held slot and last mapped picture
        // cleared, so that nothing of the palette pass reaches the writing pass.
        if (const TAviResult error = OpenDecoder()) return error;
        if (const TAviResult error = MakeGraph(writing)) return error;
        FHeldSlot = -1;
        FLastMapped.reset();
        const std::int64_t length = FVideo.Info().dwLength;
        int lastPercent = -1;
        for (std::int64_t position = 0; position < length; ++position) {
            // Each pass covers half of the range: at position 50 of 200 the palette pass reports
            // 12 and the writing pass 50 + 12 = 62.
            const int percent = static_cast<int>((writing ? 50 : 0) + 50 * position / length);
            // Called only when the whole percent changes; starting from -1 makes the first
            // position report too. A result other than 0 stops the save.
            if (percent != lastPercent && progress && progress(lastPercent = percent) != 0)
                return AVIERR_USERABORT;
            std::uint32_t flags = 0;
            if (const TAviResult error = FVideo.Read(position, 1, FData, flags)) return error;
            if (FData.empty()) continue; // the picture before lasts on
            if (const TAviResult error = TakePicture(position)) return error;
        }
        // Codecs that reorder pictures still hold some back; the null packet makes the decoder
        // give them out.
        if (FDecoder) {
            if (avcodec_send_packet(FDecoder.get(), nullptr) < 0) return AVIERR_FILEREAD;
            if (const TAviResult error = TakeDecoded()) return error;
        }
        // The last picture has no later one to push it out of Keep, so it is sent here, before the
        // filters are told that the input ends.
        if (const TAviResult error = SendHeld()) return error;
        // The null frame marks the end of the input. palettegen gives out its palette only then,
        // so the TakeFiltered that follows is the one that fills FPalette.
        if (av_buffersrc_add_frame(FSource, nullptr) < 0) return AVIERR_INTERNAL;
        if (const TAviResult error = TakeFiltered(writing)) return error;
        // Flushes the encoder; its last packet stays in FHeldPacket for Save to write.
        if (writing) return EncodeFrame(nullptr);
        return AVIERR_OK;
    }

    // Takes the sample in FData, either as a bitmap straight to Keep or through the decoder, which
    // may give no picture yet, or several.
    TAviResult TakePicture(std::int64_t position) {
        if (!FDecoder) {
            // A DIB: its top row is its last one.
            const std::int64_t rowBytes = DibRowBytes(FWidth, FHeader.biBitCount);
            // Checked first, because the row pointer below is set near the end of the data.
            if (static_cast<std::int64_t>(FData.size()) < rowBytes * FHeight)
                return AVIERR_BADFORMAT;
            // Starting at the last row with a negative stride turns the picture upright without a
            // copy: with 480 rows of 1920 bytes the first row read is at 1920 * 479 = 919680. The
            // second plane is the colour table, used only by 8-bit pictures.
            const std::uint8_t* rows[4] = {FData.data() + rowBytes * (FHeight - 1),
                                           reinterpret_cast<const std::uint8_t*>(FPaletteEntries)};
            const int strides[4] = {-static_cast<int>(rowBytes), 0};
            return Keep(position, rows, strides, FSourceFormat);
        }
        const TPacketHandle packet(av_packet_alloc());
        if (!packet || av_new_packet(packet.get(), static_cast<int>(FData.size())) < 0)
            return AVIERR_MEMORY;
        // Copied into the packet's own buffer, which has the padding the decoder needs and which
        // FData lacks.
        std::memcpy(packet->data, FData.data(), FData.size());
        // The stream position serves as the timestamp, so a picture that comes out later or in
        // another order still tells which position it belongs to.
        packet->pts = packet->dts = position;
        if (avcodec_send_packet(FDecoder.get(), packet.get()) < 0) return AVIERR_FILEREAD;
        // Taking out all finished pictures after each packet keeps the decoder ready to accept the
        // next one.
        return TakeDecoded();
    }

    // Hands on the pictures the decoder has ready. EAGAIN (it wants more input) and EOF (it is
    // drained) are both normal ends of the loop.
    TAviResult TakeDecoded() {
        const TFrameHandle frame(av_frame_alloc());
        if (!frame) return AVIERR_MEMORY;
        for (;;) {
            const int result = avcodec_receive_frame(FDecoder.get(), frame.get());
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return AVIERR_OK;
            if (result < 0) return AVIERR_FILEREAD;
            const std::int64_t position = frame->best_effort_timestamp != AV_NOPTS_VALUE
                                              ? frame->best_effort_timestamp
                                              : frame->pts;
            const TAviResult kept = Keep(position, frame->data, frame->linesize,
                                         static_cast<AVPixelFormat>(frame->format));
            // Keep has already scaled the pixels into its own frame, so the decoder can have its
            // buffer back.
            av_frame_unref(frame.get());
            if (kept != AVIERR_OK) return kept;
        }
    }

    // The step of 1/Fps s the picture at Position falls into.
    std::int64_t SlotOf(std::int64_t position) const {
        // With 30 pictures a second and FFps 15, positions 2 and 3 give 1.0 and 1.5, both step 1.
        // The small addend keeps a product such as 1.9999999999 from falling into the step before.
        return static_cast<std::int64_t>(std::floor(position * FPositionSeconds * FFps + 1e-9));
    }
    // Where the recording ends, in steps.
    std::int64_t EndSlotTime() const {
        // Rounded up so that a part of a step still shows: 31 positions at 30 a second and FFps 15
        // are 15.5 steps, so the end is 16. It is never before the end of the last picture sent.
        return std::max<std::int64_t>(
            FHeldSlotEnd, static_cast<std::int64_t>(
                              std::ceil(FVideo.Info().dwLength * FPositionSeconds * FFps - 1e-9)));
    }

    // The picture at Position, scaled and converted, becomes the held one of its step; the one
    // held before goes on into the filters when it is of an earlier step.
    TAviResult Keep(std::int64_t position, const std::uint8_t* const rows[], const int strides[],
                    AVPixelFormat format) {
        const std::int64_t slot = SlotOf(position);
        // A picture of the same step overwrites the held one: from 30 to 15 a second, position 1
        // replaces position 0, and position 2 sends it on.
        if (FHeldSlot >= 0 && slot > FHeldSlot)
            if (const TAviResult error = SendHeld()) return error;
        // libswscale takes over the old context and returns it if nothing changed, else frees it
        // and makes another, so the handle must let go of it first. This also follows a decoder
        // that changes its pixel format midway.
        FScaler.reset(sws_getCachedContext(FScaler.release(), FWidth, FHeight, format, FOutWidth,
                                           FOutHeight, FilterFormat, SWS_BICUBIC, nullptr, nullptr,
                                           nullptr));
        if (!FScaler) return AVIERR_UNSUPPORTED;
        // Allocated once and used again for later pictures and for the second pass.
        if (!FHeld) {
            FHeld.reset(av_frame_alloc());
            if (!FHeld) return AVIERR_MEMORY;
            FHeld->format = FilterFormat;
            FHeld->width = FOutWidth;
            FHeld->height = FOutHeight;
            if (av_frame_get_buffer(FHeld.get(), 0) < 0) return AVIERR_MEMORY;
        }
        // The filters may still refer to the pixels sent before; without a buffer of its own,
        // scaling would change a picture already queued.
        if (av_frame_make_writable(FHeld.get()) < 0) return AVIERR_MEMORY;
        sws_scale(FScaler.get(), rows, strides, 0, FHeight, FHeld->data, FHeld->linesize);
        // The step number is the timestamp, matching the 1/FFps time base of the graph and the
        // encoder.
        FHeld->pts = slot;
        FHeldSlot = slot;
        return AVIERR_OK;
    }

    // Passes the held picture to the filters and takes what they give back at once. With none held
    // it does nothing, so Pass can call it at the end in any case.
    TAviResult SendHeld() {
        if (FHeldSlot < 0) return AVIERR_OK;
        FHeldSlotEnd = FHeldSlot + 1;
        FHeldSlot = -1;
        // The filters take a reference; the held frame gets a buffer of its own again.
        if (av_buffersrc_write_frame(FSource, FHeld.get()) < 0) return AVIERR_INTERNAL;
        // Only the writing graph has a second source, so this tells which pass is running.
        return TakeFiltered(FSecondSource != nullptr);
    }

    // Builds the graph of one pass: pictures through palettegen, or pictures and the stored
    // palette through paletteuse. Replacing FGraph frees the old filters, so the pointers into it
    // are set again here.
    TAviResult MakeGraph(bool writing) {
        FGraph.reset(avfilter_graph_alloc());
        if (!FGraph) return AVIERR_MEMORY;
        const std::string input = "video_size=" + std::to_string(FOutWidth) + "x" +
                                  std::to_string(FOutHeight) +
                                  ":pix_fmt=" + std::to_string(FilterFormat) + ":time_base=1/" +
                                  std::to_string(FFps) + ":pixel_aspect=1/1";
        AVFilterContext* work = nullptr;
        // Cleared even in the palette pass, because SendHeld reads it to tell the passes apart.
        FSecondSource = nullptr;
        const auto make = [this](AVFilterContext*& context, const char* filter, const char* name,
                                 const std::string& arguments) {
            return avfilter_graph_create_filter(&context, avfilter_get_by_name(filter), name,
                                                arguments.empty() ? nullptr : arguments.c_str(),
                                                nullptr, FGraph.get()) >= 0;
        };
        if (!make(FSource, "buffer", "in", input) || !make(FSink, "buffersink", "out", ""))
            return AVIERR_INTERNAL;
        if (!writing) {
            // The palette of the colours of all the clip's pictures.
            if (!make(work, "palettegen", "palette", "") ||
                avfilter_link(FSource, 0, work, 0) < 0 || avfilter_link(work, 0, FSink, 0) < 0)
                return AVIERR_INTERNAL;
        } else {
            const std::string palette =
                "video_size=" + std::to_string(FPalette->width) + "x" +
                std::to_string(FPalette->height) + ":pix_fmt=" + std::to_string(FPalette->format) +
                ":time_base=1/" + std::to_string(FFps) + ":pixel_aspect=1/1";
            // Only the rectangle that changed is mapped again, and dithered in a fixed pattern,
            // so that what stays the same on the screen stays the same in the file.
            if (!make(FSecondSource, "buffer", "palette", palette) ||
                !make(work, "paletteuse", "map",
                      "dither=bayer:bayer_scale=4:diff_mode=rectangle") ||
                avfilter_link(FSource, 0, work, 0) < 0 ||
                avfilter_link(FSecondSource, 0, work, 1) < 0 ||
                avfilter_link(work, 0, FSink, 0) < 0)
                return AVIERR_INTERNAL;
        }
        if (avfilter_graph_config(FGraph.get(), nullptr) < 0) return AVIERR_INTERNAL;
        // The palette goes in before the first picture, and its end is marked at once: this one
        // palette serves the whole clip, and paletteuse need not wait for another.
        if (writing && (av_buffersrc_write_frame(FSecondSource, FPalette.get()) < 0 ||
                        av_buffersrc_add_frame(FSecondSource, nullptr) < 0))
            return AVIERR_INTERNAL;
        return AVIERR_OK;
    }

    // The filters' output: the palette, or the pictures mapped onto it for the encoder.
    TAviResult TakeFiltered(bool writing) {
        for (;;) {
            // A new frame for each round, because the one before may have been moved into FPalette
            // or FLastMapped.
            TFrameHandle frame(av_frame_alloc());
            if (!frame) return AVIERR_MEMORY;
            const int result = av_buffersink_get_frame(FSink, frame.get());
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return AVIERR_OK;
            if (result < 0) return AVIERR_INTERNAL;
            if (!writing) {
                FPalette = std::move(frame);
                continue;
            }
            // A still screen is one picture that lasts, not the same picture again (the key
            // frames of a still stretch, say).
            if (SamePicture(*frame)) continue;
            if (const TAviResult error = EncodeFrame(frame.get())) return error;
            // Only encoded pictures become the one to compare with; the encoder takes its own
            // reference, so the frame can be kept here.
            FLastMapped = std::move(frame);
        }
    }

    // Whether Mapped (palette indices) is the picture given to the encoder last.
    bool SamePicture(const AVFrame& mapped) const {
        if (!FLastMapped) return false;
        // Compared row by row, as rows may end in padding of undefined content. A pixel is one
        // byte, and the palette is the same throughout, so equal indices mean equal colours.
        for (int y = 0; y < FOutHeight; ++y)
            if (std::memcmp(mapped.data[0] + std::ptrdiff_t{y} * mapped.linesize[0],
                            FLastMapped->data[0] + std::ptrdiff_t{y} * FLastMapped->linesize[0],
                            static_cast<std::size_t>(FOutWidth)) != 0)
                return false;
        return true;
    }

    TAviResult OpenOutput(const std::string& fileName) {
        AVFormatContext* context = nullptr;
        if (avformat_alloc_output_context2(&context, nullptr, "gif", fileName.c_str()) < 0)
            return AVIERR_MEMORY;
        FOutput.reset(context);
        const AVCodec* gif = avcodec_find_encoder(AV_CODEC_ID_GIF);
        if (!gif) return AVIERR_NOCOMPRESSOR;
        FEncoder.reset(avcodec_alloc_context3(gif));
        if (!FEncoder) return AVIERR_MEMORY;
        FEncoder->width = FOutWidth;
        FEncoder->height = FOutHeight;
        // The format paletteuse puts out: one index byte per pixel and a palette.
        FEncoder->pix_fmt = AV_PIX_FMT_PAL8;
        FEncoder->time_base = {1, FFps};
        if (avcodec_open2(FEncoder.get(), gif, nullptr) < 0) return AVIERR_COMPRESSOR;
        // The stream copies its parameters from the encoder, so the encoder must be open by now.
        FStream = avformat_new_stream(context, nullptr);
        if (!FStream || avcodec_parameters_from_context(FStream->codecpar, FEncoder.get()) < 0)
            return AVIERR_MEMORY;
        FStream->time_base = GifTime;
        if (const int error = avio_open(&context->pb, fileName.c_str(), AVIO_FLAG_WRITE); error < 0)
            return Failed(error, AVIERR_FILEOPEN);
        if (const int error = avformat_write_header(context, nullptr); error < 0)
            return Failed(error, AVIERR_FILEWRITE);
        return AVIERR_OK;
    }

    // Frame (none: the end) into the encoder; each packet waits for the next, which tells how
    // long it shows.
    TAviResult EncodeFrame(const AVFrame* frame) {
        if (avcodec_send_frame(FEncoder.get(), frame) < 0) return AVIERR_COMPRESSOR;
        for (;;) {
            TPacketHandle packet(av_packet_alloc());
            if (!packet) return AVIERR_MEMORY;
            const int result = avcodec_receive_packet(FEncoder.get(), packet.get());
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return AVIERR_OK;
            if (result < 0) return AVIERR_COMPRESSOR;
            // The start of the new packet is the end of the held one: pictures at steps 4 and 7
            // make the first last 3 steps. Skipped repeats thus lengthen the picture before them.
            if (const TAviResult error = WriteHeldPacket(packet->pts)) return error;
            FHeldPacket = std::move(packet);
        }
    }

    // The packet held back, shown until the step End.
    TAviResult WriteHeldPacket(std::int64_t end) {
        // Nothing is held when the first packet arrives.
        if (!FHeldPacket) return AVIERR_OK;
        FHeldPacket->duration = std::max<std::int64_t>(end - FHeldPacket->pts, 1);
        // The muxer gives each picture the time until the next; the last one's is its own.
        const std::int64_t lastDelay =
            av_rescale_q(FHeldPacket->duration, FEncoder->time_base, GifTime);
        // Set for each packet, since it is not known here whether another follows; the value that
        // stands at the trailer counts. At 15 steps a second, 3 steps become 20 hundredths.
        av_opt_set_int(FOutput->priv_data, "final_delay", std::max<std::int64_t>(lastDelay, 1), 0);
        FHeldPacket->stream_index = FStream->index;
        // Must follow the delay computed above, which still needs the duration in encoder steps.
        // The header may have changed the stream's time base, so it is read from the stream.
        av_packet_rescale_ts(FHeldPacket.get(), FEncoder->time_base, FStream->time_base);
        const int error = av_interleaved_write_frame(FOutput.get(), FHeldPacket.get());
        // The muxer has taken over the data, even on failure; dropping the empty packet marks that
        // none is held.
        FHeldPacket.reset();
        return error < 0 ? Failed(error, AVIERR_FILEWRITE) : AVIERR_OK;
    }

    // Passes Result through, so callers can return it in one step, and stores the system's error
    // code where there is one. libav's own errors are tags made of four characters, far above
    // 4096, and mean nothing as an errno.
    TAviResult Failed(int error, TAviResult result) {
        if (FWriteError && AVUNERROR(error) < 4096 && error != AVERROR_EOF)
            *FWriteError = std::error_code(AVUNERROR(error), std::system_category());
        return result;
    }

    const TGifSettings FSettings;
    TAviReadStream& FVideo;
    std::error_code* const FWriteError;
    BITMAPINFOHEADER FHeader{};
    int FWidth = 0, FHeight = 0, FOutWidth = 0, FOutHeight = 0, FFps = 15;
    double FPositionSeconds = 0;
    AVPixelFormat FSourceFormat = AV_PIX_FMT_NONE;
    // Opaque 32-bit colours for 8-bit bitmaps, handed to the scaler as the second plane.
    std::uint32_t FPaletteEntries[256] = {};
    std::vector<std::uint8_t> FData;
    TCodecContextHandle FDecoder;
    std::unique_ptr<SwsContext, TScalerFree> FScaler;
    TFrameHandle FHeld;
    TFrameHandle FLastMapped; // the picture given to the encoder last
    // The step of the picture in FHeld, or -1 when none waits to be sent; FHeld itself stays
    // allocated.
    std::int64_t FHeldSlot = -1;
    // The step after the last picture sent, the least that EndSlotTime returns.
    std::int64_t FHeldSlotEnd = 0;
    TGraphHandle FGraph;
    // These three point into FGraph, which owns them, and are valid only until MakeGraph runs
    // again.
    AVFilterContext* FSource = nullptr;
    AVFilterContext* FSecondSource = nullptr;
    AVFilterContext* FSink = nullptr;
    TFrameHandle FPalette;
    TOutputHandle FOutput;
    TCodecContextHandle FEncoder;
    // Owned by FOutput.
    AVStream* FStream = nullptr;
    TPacketHandle FHeldPacket;
};

} // namespace

TAviResult SaveGif(const std::string& fileName, const TGifSettings& settings,
                   const TSaveProgress& progress, TAviReadStream& video,
                   std::error_code* writeError) {
    if (video.Info().fccType != streamtypeVIDEO) return AVIERR_BADPARAM;
    // Vectors and strings throw when memory runs out, while the libav calls return null or a code;
    // here both become AVIERR_MEMORY. Leaving the block destroys the writer and what it holds.
    try {
        TGifWriter writer(settings, video, writeError);
        return writer.Save(fileName, progress);
    } catch (const std::bad_alloc&) {
        return AVIERR_MEMORY;
    }
}

} // namespace vidmora
