// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// libswresample for the wave formats of this folder's sources (the header brings FFmpeg's).

#include <cstdint>
#include <memory>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace vidmora {

// The sample format of interleaved samples of Bits in wave format Tag: 8-bit unsigned, 16- and
// 32-bit signed WAVE_FORMAT_PCM, 32-bit WAVE_FORMAT_IEEE_FLOAT; AV_SAMPLE_FMT_NONE for others.
AVSampleFormat SampleFormatOf(std::uint16_t tag, std::uint16_t bits);

struct TSwrFree {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
using TResampler = std::unique_ptr<SwrContext, TSwrFree>;

// A resampler of interleaved samples, ready for swr_convert; none when libswresample cannot
// convert between the two. The layouts are copies, which libswresample's calls may change.
TResampler MakeResampler(AVChannelLayout fromLayout, AVSampleFormat fromFormat, int fromRate,
                         AVChannelLayout toLayout, AVSampleFormat toFormat, int toRate);

} // namespace vidmora
