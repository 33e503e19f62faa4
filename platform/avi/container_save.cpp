// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/avi/container_save.h"

#include "platform/avi/bitmap_info_header.h"
#include "platform/avi/libav_handles.h"
#include "platform/avi/muxer_names.h"
#include "platform/core/wave_format_ex.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

namespace vidmora {

namespace {

// Compressed sound at this many bits a second for each channel: AAC in MP4, Opus (always at
// 48000 Hz) in WebM and Matroska.
constexpr int AacBitRatePerChannel = 64000;
// The rate is multiplied by the channel count when the encoder opens, so stereo Opus asks for
// 96000 bits a second and stereo AAC for 128000.
constexpr int OpusBitRatePerChannel = 48000;
constexpr int OpusSampleRate = 48000;

using TResamplerHandle = std::unique_ptr<SwrContext, TFreeWith<swr_free>>;
using TBitStreamFilterHandle = std::unique_ptr<AVBSFContext, TFreeWith<av_bsf_free>>;
// av_audio_fifo_free takes the pointer itself, while swr_free and av_bsf_free take its address, so
// the queue needs a deleter of its own.
struct TFifoFree {
    void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};

// Copies Size bytes into Parameters' extradata, padded as FFmpeg wants it.
bool SetExtradata(AVCodecParameters& parameters, const std::uint8_t* data, std::size_t size) {
    // Comes from FFmpeg's allocator because Parameters owns the block and FFmpeg frees it. The old
    // pointer is overwritten, not freed, so Parameters must hold no extradata yet.
    parameters.extradata =
        static_cast<std::uint8_t*>(av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!parameters.extradata) return false;
    std::memcpy(parameters.extradata, data, size);
    // The padding is not counted: it only gives bit readers zeroed bytes to run into past the end.
    parameters.extradata_size = static_cast<int>(size);
    return true;
}

// The decoder's set-up (H.264's parameter sets, say) that Frame carries in itself, as the
// containers want it apart from the frames; Parameters stays without it where none is found.
void TakeExtradataOf(AVCodecParameters& parameters, const std::vector<std::uint8_t>& frame) {
    const AVBitStreamFilter* filter = av_bsf_get_by_name("extract_extradata");
    if (!filter || !filter->codec_ids) return;
    // The filter knows the codecs whose frames carry their set-up (H.264, MPEG-4, ...).
    const AVCodecID* known = filter->codec_ids;
    // The list ends with AV_CODEC_ID_NONE, so stopping there means the filter does not know this
    // codec.
    while (*known != AV_CODEC_ID_NONE && *known != parameters.codec_id)
        ++known;
    AVBSFContext* context = nullptr;
    if (*known == AV_CODEC_ID_NONE || av_bsf_alloc(filter, &context) < 0) return;
    // Owns the context from here on, so each return below frees it.
    const TBitStreamFilterHandle owner(context);
    const TPacketHandle packet(av_packet_alloc());
    // par_in has to be filled before av_bsf_init, which picks the parser for the codec from it.
    if (!packet || avcodec_parameters_copy(context->par_in, &parameters) < 0 ||
        av_bsf_init(context) < 0 || av_new_packet(packet.get(), static_cast<int>(frame.size())) < 0)
        return;
    std::memcpy(packet->data, frame.data(), frame.size());
    // A successful send takes the packet's contents and leaves it blank, so the same packet can
    // receive the result.
    if (av_bsf_send_packet(context, packet.get()) < 0 ||
        av_bsf_receive_packet(context, packet.get()) < 0)
        return;
    std::size_t size = 0;
    // The side data belongs to the packet and goes with it at the end of the function, hence the
    // copy into Parameters.
    const std::uint8_t* extradata =
        av_packet_get_side_data(packet.get(), AV_PKT_DATA_NEW_EXTRADATA, &size);
    if (extradata) SetExtradata(parameters, extradata, size);
}

// Writes one container file: Open once, then Write for the pieces of each track in rising order,
// then Finish. FPacket, FData and FConverted are scratch space shared by all tracks, so calls must
// not overlap. Video is copied as it is already compressed; sound is copied as PCM or goes through
// resampler, queue and encoder.
class TMuxer {
public:
    TMuxer(TContainer container, TSoundCodec sound, std::error_code* writeError)
        : FContainer(container), FSound(sound), FWriteError(writeError) {}

    // Sets up every track before it opens the file, so a stream the container cannot take is
    // refused before anything on disk is created or overwritten. Tracks keep the order of Streams,
    // which is what lets Write find them by index.
    TAviResult Open(const std::string& fileName, const std::vector<TAviReadStream*>& streams) {
        AVFormatContext* context = nullptr;
        if (avformat_alloc_output_context2(&context, nullptr, MuxerName(FContainer),
                                           fileName.c_str()) < 0)
            return AVIERR_MEMORY;
        FOutput.reset(context);
        for (TAviReadStream* stream : streams) {
            const bool video = stream->Info().fccType == streamtypeVIDEO;
            FTracks.push_back({stream, avformat_new_stream(context, nullptr)});
            if (!FTracks.back().Target) return AVIERR_MEMORY;
            FTracks.back().Target->id = static_cast<int>(FTracks.size() - 1);
            if (const TAviResult error =
                    video ? AddVideo(FTracks.back()) : AddSound(FTracks.back()))
                return error;
        }
        if (const int error = avio_open(&context->pb, fileName.c_str(), AVIO_FLAG_WRITE); error < 0)
            return Failed(error, AVIERR_FILEOPEN);
        AVDictionary* options = nullptr;
        // Players can start an MP4 file before they have all of it.
        if (FContainer == TContainer::Mp4) av_dict_set(&options, "movflags", "+faststart", 0);
        // Moves the seek index ahead of the media data, so a player can seek without reading to
        // the end first.
        if (FContainer == TContainer::WebM) av_dict_set(&options, "cues_to_front", "1", 0);
        const int error = avformat_write_header(context, &options);
        // avformat_write_header leaves the options it did not use in the dictionary, so it is
        // freed before the error check, on both outcomes.
        av_dict_free(&options);
        if (error < 0) return Failed(error, AVIERR_FILEWRITE);
        // Read only now because avformat_write_header may replace the time base asked for:
        // Matroska, for one, counts in milliseconds.
        for (TTrack& track : FTracks)
            track.TargetTime = track.Target->time_base;
        return AVIERR_OK;
    }

    // Start and Samples count in the stream's own units: frames for video, samples across all
    // channels for sound.
    TAviResult Write(std::size_t index, std::int64_t start, std::int64_t samples) {
        TTrack& track = FTracks[index];
        std::uint32_t flags = 0;
        if (const TAviResult error = track.Source->Read(start, samples, FData, flags)) return error;
        if (FData.empty()) return AVIERR_OK; // a frame that repeats the one before
        // Encoded sound ignores Start: its times come from the count of samples already encoded,
        // so its pieces must arrive in order and without gaps.
        if (track.Encoder) return EncodeSound(track, FData.data(), samples);
        const bool video = track.Source->Info().fccType == streamtypeVIDEO;
        // The new frame's position ends the held one. This has to come before FPacket is filled,
        // since WriteHeldFrame sends the held frame through FPacket too.
        if (video)
            if (const TAviResult error = WriteHeldFrame(track, start)) return error;
        // av_new_packet resets the packet's other fields, so times, duration and flags are set
        // after it.
        if (av_new_packet(FPacket.get(), static_cast<int>(FData.size())) < 0) return AVIERR_MEMORY;
        std::memcpy(FPacket->data, FData.data(), FData.size());
        // One value serves as both times, so frames are taken to be stored in the order they are
        // shown.
        FPacket->pts = FPacket->dts = start;
        FPacket->duration = samples;
        if (flags & AVIIF_KEYFRAME) FPacket->flags |= AV_PKT_FLAG_KEY;
        // A PCM piece knows its duration already, so it goes out at once.
        if (!video) return WritePacket(track, track.SourceTime);
        // A frame plays until the next one (through the positions that repeat it), which is
        // known only once that one comes: it waits until then.
        av_packet_move_ref(track.HeldFrame.get(), FPacket.get());
        return AVIERR_OK;
    }

    // Hands over the last frames and the sound the encoder still holds and completes the file.
    TAviResult Finish() {
        // The last frame lasts to the stream's end: with a length of 100 and the last stored frame
        // at 97, it gets a duration of 3. Sound tracks hold no frame and pass straight through.
        for (TTrack& track : FTracks)
            if (const TAviResult error = WriteHeldFrame(track, track.Source->Info().dwLength))
                return error;
        for (TTrack& track : FTracks) {
            if (!track.Encoder) continue;
            // The stages are emptied in the order the sound runs through them: resampler, queue,
            // encoder. Another order would lose the tail a later stage had yet to receive.
            if (const TAviResult error = ResampleInto(track, nullptr, 0)) return error;
            // Only the last frame may be shorter than frame_size. With 1500 samples left and a
            // frame size of 1024, it sends 1024 and then 476.
            for (int left; (left = av_audio_fifo_size(track.Fifo.get())) > 0;)
                if (const TAviResult error =
                        EncodeFromFifo(track, std::min(left, track.Encoder->frame_size)))
                    return error;
            // After this the encoder takes no more frames, so it must be the track's last call.
            if (const TAviResult error = SendToEncoder(track, nullptr)) return error;
        }
        // Writes out the packets still queued for interleaving and completes the index, so it
        // needs the file still open.
        if (const int error = av_write_trailer(FOutput.get()); error < 0)
            return Failed(error, AVIERR_FILEWRITE);
        // Closing flushes the last buffered bytes, so a full disk may show up only here; hence the
        // check.
        if (const int error = avio_closep(&FOutput->pb); error < 0)
            return Failed(error, AVIERR_FILEWRITE);
        return AVIERR_OK;
    }

private:
    // One stream on its way into the file. Source is borrowed from the caller and Target belongs
    // to FOutput. Encoder, Resampler and Fifo stay empty for video and PCM; a set Encoder is what
    // marks a track as encoded sound.
    struct TTrack {
        TAviReadStream* Source;
        AVStream* Target;
        AVRational SourceTime{}; // the time of one sample of the source
        AVRational TargetTime{}; // the muxer's time base, set by the header
        TCodecContextHandle Encoder{};
        TResamplerHandle Resampler{};
        // Evens out the sizes: the resampler gives any number of samples, the encoder wants
        // exactly frame_size at a time.
        std::unique_ptr<AVAudioFifo, TFifoFree> Fifo{};
        // Also the time of the next frame given to the encoder, in units of its sample rate.
        std::int64_t EncodedSamples = 0;
        TPacketHandle HeldFrame{av_packet_alloc()}; // the last video frame, until the next
    };

    // The frame held back, lasting until End (a position), if there is one.
    TAviResult WriteHeldFrame(TTrack& track, std::int64_t end) {
        if (!track.HeldFrame) return AVIERR_MEMORY;
        // A packet without data means nothing is held: before the first frame, after a write, and
        // for sound.
        if (!track.HeldFrame->data) return AVIERR_OK;
        // A frame at 5 followed by one at 8 lasts 3. The minimum of 1 keeps the duration from
        // being zero, which FFmpeg reads as unknown, or negative.
        track.HeldFrame->duration = std::max<std::int64_t>(end - track.HeldFrame->pts, 1);
        // The move blanks HeldFrame, so a second call does not write the frame again.
        av_packet_move_ref(FPacket.get(), track.HeldFrame.get());
        return WritePacket(track, track.SourceTime);
    }

    TAviResult AddVideo(TTrack& track) {
        const std::vector<std::uint8_t>& format = track.Source->Format();
        if (format.size() < sizeof(BITMAPINFOHEADER)) return AVIERR_BADFORMAT;
        BITMAPINFOHEADER header;
        // Copied out because a byte vector promises no alignment for the struct.
        std::memcpy(&header, format.data(), sizeof header);
        const AVCodecID codec = VideoCodecOfFourCC(header.biCompression);
        const AVOutputFormat* muxer = FOutput->oformat;
        // Compression 0 is plain RGB, which is refused. avformat_query_codec gives a negative
        // number when the muxer cannot tell, and that counts as unsupported as well.
        if (header.biCompression == 0 || codec == AV_CODEC_ID_NONE ||
            avformat_query_codec(muxer, codec, FF_COMPLIANCE_NORMAL) != 1)
            return AVIERR_UNSUPPORTED;
        const TAviStreamInfo& info = track.Source->Info();
        // Scale over rate is the length of one frame in seconds: 1001 and 30000 give 1001/30000,
        // inverted below to about 29.97 frames a second.
        track.SourceTime = {static_cast<int>(info.dwScale), static_cast<int>(info.dwRate)};
        AVStream& stream = *track.Target;
        stream.time_base = track.SourceTime;
        stream.avg_frame_rate = av_inv_q(track.SourceTime);
        AVCodecParameters& parameters = *stream.codecpar;
        parameters.codec_type = AVMEDIA_TYPE_VIDEO;
        parameters.codec_id = codec;
        parameters.width = header.biWidth;
        // A negative height marks a top-down DIB; the container wants only the size, so -1080
        // becomes 1080.
        parameters.height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
        // What the decoder needs beyond the header (FFV1's quantiser tables, say) follows it,
        // counted in biSize as AVI describes it.
        const std::size_t extradataEnd = std::min<std::size_t>(header.biSize, format.size());
        // With 90 bytes of format and a biSize of 90, the 50 bytes after the 40-byte header are
        // the extradata. A biSize of 40 leaves none, and the first frame is searched instead.
        if (extradataEnd > sizeof header) {
            if (!SetExtradata(parameters, format.data() + sizeof header,
                              extradataEnd - sizeof header))
                return AVIERR_MEMORY;
        } else if (const TAviResult error = ExtradataFromFirstFrame(track)) {
            return error;
        }
        return AVIERR_OK;
    }

    // Runs during Open because the file's header already needs the extradata. Empty positions only
    // repeat a frame and are skipped; a stream with no stored frame is no error.
    TAviResult ExtradataFromFirstFrame(TTrack& track) {
        for (std::int64_t position = 0; position < track.Source->Info().dwLength; ++position) {
            std::uint32_t flags = 0;
            if (const TAviResult error = track.Source->Read(position, 1, FData, flags))
                return error;
            if (FData.empty()) continue;
            TakeExtradataOf(*track.Target->codecpar, FData);
            break;
        }
        return AVIERR_OK;
    }

    TAviResult AddSound(TTrack& track) {
        const std::vector<std::uint8_t>& format = track.Source->Format();
        // Asks only for the fields before cbSize, as plain PCM formats may end there; wave starts
        // zeroed, so cbSize then reads 0.
        if (format.size() < offsetof(WAVEFORMATEX, cbSize)) return AVIERR_BADFORMAT;
        WAVEFORMATEX wave{};
        std::memcpy(&wave, format.data(), offsetof(WAVEFORMATEX, cbSize));
        if ((wave.wBitsPerSample != 8 && wave.wBitsPerSample != 16) ||
            !ContainerTakesSound(FContainer, FSound))
            return AVIERR_UNSUPPORTED;
        // 8-bit wave sound is unsigned, 16-bit is signed and little-endian.
        const AVCodecID pcm = wave.wBitsPerSample == 8 ? AV_CODEC_ID_PCM_U8 : AV_CODEC_ID_PCM_S16LE;
        const int rate = static_cast<int>(wave.nSamplesPerSec);
        track.SourceTime = {1, rate};
        AVStream& stream = *track.Target;
        stream.time_base = track.SourceTime;
        // An encoded track gets its parameters from the opened encoder, not from the PCM fields
        // below.
        if (FSound != TSoundCodec::Pcm) return OpenSoundEncoder(track, wave);
        AVCodecParameters& parameters = *stream.codecpar;
        parameters.codec_type = AVMEDIA_TYPE_AUDIO;
        parameters.codec_id = pcm;
        parameters.sample_rate = rate;
        av_channel_layout_default(&parameters.ch_layout, wave.nChannels);
        parameters.bits_per_coded_sample = wave.wBitsPerSample;
        parameters.block_align = wave.nBlockAlign;
        return AVIERR_OK;
    }

    // AAC at the sound's own rate, or Opus at 48000 Hz, resampled from the sound's rate.
    TAviResult OpenSoundEncoder(TTrack& track, const WAVEFORMATEX& wave) {
        const bool opus = FSound == TSoundCodec::Opus;
        // Both are looked up by name, so they depend on how FFmpeg was built.
        const AVCodec* codec = avcodec_find_encoder_by_name(opus ? "libopus" : "aac");
        if (!codec) return AVIERR_NOCOMPRESSOR;
        track.Encoder.reset(avcodec_alloc_context3(codec));
        if (!track.Encoder) return AVIERR_MEMORY;
        AVCodecContext& encoder = *track.Encoder;
        // FFmpeg's own AAC encoder takes only planar float; libopus takes interleaved 16-bit
        // samples.
        encoder.sample_fmt = opus ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_FLTP;
        encoder.sample_rate = opus ? OpusSampleRate : static_cast<int>(wave.nSamplesPerSec);
        av_channel_layout_default(&encoder.ch_layout, wave.nChannels);
        encoder.bit_rate =
            (opus ? OpusBitRatePerChannel : AacBitRatePerChannel) * std::int64_t{wave.nChannels};
        encoder.time_base = {1, encoder.sample_rate};
        // Has to be set before avcodec_open2: it makes the encoder put its set-up in extradata,
        // which the next step copies to the stream.
        if (FOutput->oformat->flags & AVFMT_GLOBALHEADER)
            encoder.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(&encoder, codec, nullptr) < 0 ||
            avcodec_parameters_from_context(track.Target->codecpar, &encoder) < 0)
            return AVIERR_COMPRESSOR;
        // Replaces the source's time base: 44100 Hz sound encoded as Opus is now counted in
        // 1/48000 seconds.
        track.Target->time_base = encoder.time_base;
        const AVSampleFormat input =
            wave.wBitsPerSample == 8 ? AV_SAMPLE_FMT_U8 : AV_SAMPLE_FMT_S16;
        SwrContext* resampler = nullptr;
        if (swr_alloc_set_opts2(&resampler, &encoder.ch_layout, encoder.sample_fmt,
                                encoder.sample_rate, &encoder.ch_layout, input,
                                static_cast<int>(wave.nSamplesPerSec), 0, nullptr) < 0)
            return AVIERR_MEMORY;
        track.Resampler.reset(resampler);
        if (swr_init(resampler) < 0) return AVIERR_COMPRESSOR;
        // frame_size is known only once the encoder is open. Two frames are just the starting
        // room; the queue grows when more is written.
        track.Fifo.reset(
            av_audio_fifo_alloc(encoder.sample_fmt, wave.nChannels, encoder.frame_size * 2));
        return track.Fifo ? AVIERR_OK : AVIERR_MEMORY;
    }

    // Converts Samples interleaved PCM samples at Data (none: what the resampler still holds)
    // into the encoder's format and rate, into the track's queue.
    TAviResult ResampleInto(TTrack& track, const std::uint8_t* data, std::int64_t samples) {
        AVCodecContext& encoder = *track.Encoder;
        // An upper bound that includes samples still inside the resampler, so it can be above zero
        // even when Samples is 0.
        const int room = swr_get_out_samples(track.Resampler.get(), static_cast<int>(samples));
        if (room < 0) return AVIERR_COMPRESSOR;
        if (room == 0) return AVIERR_OK;
        FConverted->format = encoder.sample_fmt;
        FConverted->nb_samples = room;
        if (av_channel_layout_copy(&FConverted->ch_layout, &encoder.ch_layout) < 0 ||
            av_frame_get_buffer(FConverted.get(), 0) < 0)
            return AVIERR_MEMORY;
        // Interleaved input is a single plane, so the address of one pointer will do. May give
        // fewer samples than Room; only those converted go into the queue.
        const int converted = swr_convert(track.Resampler.get(), FConverted->data, room,
                                          data ? &data : nullptr, static_cast<int>(samples));
        const bool kept =
            converted >= 0 &&
            av_audio_fifo_write(track.Fifo.get(), reinterpret_cast<void**>(FConverted->data),
                                converted) == converted;
        // Releases the buffer on success and failure alike, leaving FConverted blank for the next
        // call.
        av_frame_unref(FConverted.get());
        return kept ? AVIERR_OK : AVIERR_MEMORY;
    }

    // Takes Samples interleaved PCM samples at Data into the encoder, a whole frame at a time.
    TAviResult EncodeSound(TTrack& track, const std::uint8_t* data, std::int64_t samples) {
        AVCodecContext& encoder = *track.Encoder;
        if (const TAviResult error = ResampleInto(track, data, samples)) return error;
        // One piece may fill no frame or several: 500 queued samples and 2000 new ones make two
        // frames of 1024 and leave 452 for the next call.
        while (av_audio_fifo_size(track.Fifo.get()) >= encoder.frame_size)
            if (const TAviResult error = EncodeFromFifo(track, encoder.frame_size)) return error;
        return AVIERR_OK;
    }

    // Samples must not exceed what the queue holds; a short read is reported as a failure.
    TAviResult EncodeFromFifo(TTrack& track, int samples) {
        const TFrameHandle frame(av_frame_alloc());
        if (!frame) return AVIERR_MEMORY;
        frame->format = track.Encoder->sample_fmt;
        frame->sample_rate = track.Encoder->sample_rate;
        frame->nb_samples = samples;
        if (av_channel_layout_copy(&frame->ch_layout, &track.Encoder->ch_layout) < 0 ||
            av_frame_get_buffer(frame.get(), 0) < 0 ||
            av_audio_fifo_read(track.Fifo.get(), reinterpret_cast<void**>(frame->data), samples) !=
                samples)
            return AVIERR_MEMORY;
        frame->pts = track.EncodedSamples;
        track.EncodedSamples += samples;
        return SendToEncoder(track, frame.get());
    }

    // Gives Frame (none: the end) to the encoder and writes the packets it has ready.
    TAviResult SendToEncoder(TTrack& track, const AVFrame* frame) {
        if (avcodec_send_frame(track.Encoder.get(), frame) < 0) return AVIERR_COMPRESSOR;
        for (;;) {
            // The encoder may hold frames back, so one frame in can give no packet or several.
            // EAGAIN means it wants more input, EOF that it is fully drained.
            const int result = avcodec_receive_packet(track.Encoder.get(), FPacket.get());
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return AVIERR_OK;
            if (result < 0) return AVIERR_COMPRESSOR;
            if (const TAviResult error = WritePacket(track, track.Encoder->time_base)) return error;
        }
    }

    // Sends FPacket, whose times are in units of Time, to the file.
    TAviResult WritePacket(TTrack& track, AVRational time) {
        FPacket->stream_index = track.Target->index;
        // A frame at position 3 with a source time of 1/25 becomes 120 in a muxer that counts
        // milliseconds.
        av_packet_rescale_ts(FPacket.get(), time, track.TargetTime);
        // Takes over the packet's data and leaves FPacket blank, ready for the next one. The muxer
        // may hold packets back to put the tracks in time order.
        if (const int error = av_interleaved_write_frame(FOutput.get(), FPacket.get()); error < 0)
            return Failed(error, AVIERR_FILEWRITE);
        return AVIERR_OK;
    }

    // Result, with the system's reason of FFmpeg's Error where it has one.
    TAviResult Failed(int error, TAviResult result) {
        // System errors are small negated numbers; FFmpeg's own codes are built from four
        // characters and far exceed 4096, so they are not passed on as system errors.
        if (FWriteError && error < 0 && AVUNERROR(error) < 4096 && error != AVERROR_EOF)
            *FWriteError = std::error_code(AVUNERROR(error), std::system_category());
        return result;
    }

    const TContainer FContainer;
    const TSoundCodec FSound;
    // May be null, when the caller does not want the reason; it is written only on a failure that
    // has one.
    std::error_code* const FWriteError;
    TOutputHandle FOutput;
    std::vector<TTrack> FTracks;
    std::vector<std::uint8_t> FData;
    TPacketHandle FPacket{av_packet_alloc()};
    TFrameHandle FConverted{av_frame_alloc()};
};

} // namespace

TAviResult SaveContainer(const std::string& fileName, TContainer container,
                         const TSaveProgress& progress, const std::vector<TAviReadStream*>& streams,
                         TSoundCodec sound, std::error_code* writeError) {
    // Checked before anything is opened, so the muxer can use each stream pointer without testing
    // it.
    if (streams.empty() || container == TContainer::Avi ||
        std::find(streams.begin(), streams.end(), nullptr) != streams.end())
        return AVIERR_BADPARAM;
    try {
        TMuxer muxer(container, sound, writeError);
        TAviResult error = muxer.Open(fileName, streams);
        if (error == AVIERR_OK)
            error = WalkInterleaved(
                streams, progress,
                [&muxer](std::size_t stream, std::int64_t start, std::int64_t samples) {
                    return muxer.Write(stream, start, samples);
                });
        // Finish runs only after a complete walk; otherwise the first error goes back and no
        // trailer is written.
        return error == AVIERR_OK ? muxer.Finish() : error;
    } catch (const std::bad_alloc&) {
        // The vectors used along the way can throw; the muxer lives inside the try block, so it
        // has been destroyed by now.
        return AVIERR_MEMORY;
    }
}

} // namespace vidmora
