// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/resampler.h"

#include "platform/core/wave_format_ex.h"

namespace vidmora {

// Maps a wave format tag and sample width to an FFmpeg sample format and builds initialised
// SwrContext converters between such formats, so the result of SampleFormatOf can go straight into
// MakeResampler.
AVSampleFormat SampleFormatOf(std::uint16_t tag, std::uint16_t bits) {
    if (tag == WAVE_FORMAT_IEEE_FLOAT && bits == 32) return AV_SAMPLE_FMT_FLT;
    if (tag != WAVE_FORMAT_PCM) return AV_SAMPLE_FMT_NONE;
    switch (bits) {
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

TResampler MakeResampler(AVChannelLayout fromLayout, AVSampleFormat fromFormat, int fromRate,
                         AVChannelLayout toLayout, AVSampleFormat toFormat, int toRate) {
    SwrContext* allocated = nullptr;
    if (swr_alloc_set_opts2(&allocated, &toLayout, toFormat, toRate, &fromLayout, fromFormat,
                            fromRate, 0, nullptr) < 0)
        return nullptr;
    // The smart pointer takes the context before swr_init runs, so a failed initialisation still
    // frees it.
    TResampler resampler(allocated);
    if (swr_init(resampler.get()) < 0) return nullptr;
    return resampler;
}

} // namespace vidmora
