// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/acm_convert.h"

#include "audio/resampler.h"

namespace vidmora {

namespace {

// Interleaved frames the resampler can take: a known sample format, one or two channels,
// a rate and a block size that agree with the rest.
bool IsConvertible(const WAVEFORMATEX& format) {
    // A null or mismatched format ends here. The block-size test matters most to the caller:
    // 16-bit stereo must state 4 bytes, so nBlockAlign can't be zero when it later serves as a
    // divisor.
    const AVSampleFormat sampleFormat = SampleFormatOf(format.wFormatTag, format.wBitsPerSample);
    return sampleFormat != AV_SAMPLE_FMT_NONE && (format.nChannels == 1 || format.nChannels == 2) &&
           format.nSamplesPerSec > 0 && format.nSamplesPerSec <= INT32_MAX &&
           format.nBlockAlign == format.nChannels * av_get_bytes_per_sample(sampleFormat);
}

} // namespace

bool AcmConvertData(const WAVEFORMATEX& sourceFormat, const void* source, std::size_t sourceSize,
                    std::vector<std::uint8_t>& destination, const WAVEFORMATEX& destinationFormat) {
    // Cleared before the first check, so a refused format leaves no old samples behind. Source
    // must not point into destination, which is emptied and resized before the input is read.
    destination.clear();
    if (!IsConvertible(sourceFormat) || !IsConvertible(destinationFormat)) return false;
    // Whole frames only: 1003 bytes of 4-byte frames give 250 frames, and the last 3 bytes are
    // dropped.
    const std::size_t sourceFrames = sourceSize / sourceFormat.nBlockAlign;
    if (sourceFrames > INT32_MAX) return false;

    AVChannelLayout sourceLayout, destinationLayout;
    av_channel_layout_default(&sourceLayout, sourceFormat.nChannels);
    av_channel_layout_default(&destinationLayout, destinationFormat.nChannels);
    const TResampler resampler = MakeResampler(
        sourceLayout, SampleFormatOf(sourceFormat.wFormatTag, sourceFormat.wBitsPerSample),
        static_cast<int>(sourceFormat.nSamplesPerSec), destinationLayout,
        SampleFormatOf(destinationFormat.wFormatTag, destinationFormat.wBitsPerSample),
        static_cast<int>(destinationFormat.nSamplesPerSec));
    if (!resampler) return false;

    // An upper bound that counts input and resampler delay together, so one allocation serves both
    // the conversion and the flush below.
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
    // A null input drains the resampler. It may write only into the room the first call left,
    // hence capacity less converted.
    const int flushed = swr_convert(resampler.get(), &out, capacity - converted, nullptr, 0);
    if (flushed < 0) {
        destination.clear();
        return false;
    }
    // Cuts the estimate down to the frames really written; otherwise the block would end in stray
    // zero bytes.
    destination.resize(static_cast<std::size_t>(converted + flushed) *
                       destinationFormat.nBlockAlign);
    return true;
}

} // namespace vidmora
