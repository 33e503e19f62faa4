#include "audio/acm_convert.h"

#include <memory>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace vidmora {

namespace {

AVSampleFormat SampleFormatOf(const WAVEFORMATEX& format) {
    if (format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT && format.wBitsPerSample == 32)
        return AV_SAMPLE_FMT_FLT;
    if (format.wFormatTag != WAVE_FORMAT_PCM) return AV_SAMPLE_FMT_NONE;
    switch (format.wBitsPerSample) {
    case 8:
        return AV_SAMPLE_FMT_U8;
    case 16:
        return AV_SAMPLE_FMT_S16;
    case 32:
        return AV_SAMPLE_FMT_S32;
    default:
        return AV_SAMPLE_FMT_NONE;
    }
}

// Interleaved frames the resampler can take: a known sample format, one or two channels,
// a rate and a block size that agree with the rest.
bool IsConvertible(const WAVEFORMATEX& format) {
    const AVSampleFormat sampleFormat = SampleFormatOf(format);
    return sampleFormat != AV_SAMPLE_FMT_NONE && (format.nChannels == 1 || format.nChannels == 2) &&
           format.nSamplesPerSec > 0 && format.nSamplesPerSec <= INT32_MAX &&
           format.nBlockAlign == format.nChannels * av_get_bytes_per_sample(sampleFormat);
}

struct TSwrFree {
    void operator()(SwrContext* context) const { swr_free(&context); }
};

} // namespace

bool AcmConvertData(const WAVEFORMATEX& sourceFormat, const void* source, std::size_t sourceSize,
                    std::vector<std::uint8_t>& destination, const WAVEFORMATEX& destinationFormat) {
    destination.clear();
    if (!IsConvertible(sourceFormat) || !IsConvertible(destinationFormat)) return false;
    const std::size_t sourceFrames = sourceSize / sourceFormat.nBlockAlign;
    if (sourceFrames > INT32_MAX) return false;

    AVChannelLayout sourceLayout, destinationLayout;
    av_channel_layout_default(&sourceLayout, sourceFormat.nChannels);
    av_channel_layout_default(&destinationLayout, destinationFormat.nChannels);
    SwrContext* allocated = nullptr;
    if (swr_alloc_set_opts2(&allocated, &destinationLayout, SampleFormatOf(destinationFormat),
                            static_cast<int>(destinationFormat.nSamplesPerSec), &sourceLayout,
                            SampleFormatOf(sourceFormat),
                            static_cast<int>(sourceFormat.nSamplesPerSec), 0, nullptr) < 0)
        return false;
    const std::unique_ptr<SwrContext, TSwrFree> resampler(allocated);
    if (swr_init(resampler.get()) < 0) return false;

    const int capacity = swr_get_out_samples(resampler.get(), static_cast<int>(sourceFrames));
    if (capacity < 0) return false;
    destination.resize(static_cast<std::size_t>(capacity) * destinationFormat.nBlockAlign);
    const auto* in = static_cast<const std::uint8_t*>(source);
    std::uint8_t* out = destination.data();
    const int converted =
        swr_convert(resampler.get(), &out, capacity, &in, static_cast<int>(sourceFrames));
    if (converted < 0) {
        destination.clear();
        return false;
    }
    // What the filter still holds belongs to the end of this one block.
    out += static_cast<std::size_t>(converted) * destinationFormat.nBlockAlign;
    const int flushed = swr_convert(resampler.get(), &out, capacity - converted, nullptr, 0);
    if (flushed < 0) {
        destination.clear();
        return false;
    }
    destination.resize(static_cast<std::size_t>(converted + flushed) *
                       destinationFormat.nBlockAlign);
    return true;
}

} // namespace vidmora
