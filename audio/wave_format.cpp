// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/wave_format.h"

#include <QLocale>
#include <QString>
#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace vidmora {

namespace {

// Builds PCM format records from small integer codes and turns a format record into display text.
// MakeStandardPCMFormat splits an enum ordinal into channel, rate and bits codes and hands them to
// MakePCMFormat, which looks them up in the tables here and derives the block and byte rate
// fields. DescribeWaveFormat joins the texts of KilohertzText and FormatTagName. Records from
// AllocWaveFormat come from the C heap, so TWaveFormatFree releases them with free.
constexpr std::uint32_t Rates[] = {8000, 11025, 22050, 44100, 48000};
constexpr std::uint16_t ChannelCounts[] = {1, 2};
constexpr std::uint16_t BitDepths[] = {8, 16};
const char* const ChannelNames[] = {"Mono", "Stereo"};

// Three decimals with the decimal separator of the user's locale; the digits themselves stay
// independent of the C library's locale.
std::string KilohertzText(std::uint32_t samplesPerSec) {
    // The largest rate gives "4294967.295", so the buffer suffices, and fixed notation with three
    // decimals guarantees the '.' that is replaced below.
    char text[32];
    const auto end =
        std::to_chars(text, text + sizeof text, samplesPerSec / 1000.0, std::chars_format::fixed, 3)
            .ptr;
    std::string result(text, end);
    result.replace(result.find('.'), 1, QLocale().decimalPoint().toStdString());
    return result;
}

} // namespace

void TWaveFormatFree::operator()(WAVEFORMATEX* format) const {
    std::free(format);
}

TWaveFormatPtr AllocWaveFormat(std::size_t size) {
    // Null when the heap is exhausted.
    return TWaveFormatPtr(
        static_cast<WAVEFORMATEX*>(std::calloc(std::max(size, sizeof(WAVEFORMATEX)), 1)));
}

void MakePCMFormat(WAVEFORMATEX& format, int channelCode, int rateCode, int bitsCode) {
    format.wFormatTag = WAVE_FORMAT_PCM;
    if (channelCode == 0 || channelCode == 1) format.nChannels = ChannelCounts[channelCode];
    if (rateCode >= 0 && rateCode <= 4) format.nSamplesPerSec = Rates[rateCode];
    if (bitsCode == 0 || bitsCode == 1) format.wBitsPerSample = BitDepths[bitsCode];
    // Computed from the fields as they now stand, kept ones included. Adding 4 rounds to the
    // nearest byte: mono of 12 bits gives (12 + 4) / 8 = 2.
    format.nBlockAlign =
        static_cast<std::uint16_t>((format.nChannels * format.wBitsPerSample + 4) / 8);
    format.nAvgBytesPerSec = format.nBlockAlign * format.nSamplesPerSec;
    format.cbSize = 0;
}

void MakeStandardPCMFormat(WAVEFORMATEX& format, TPCMFormat pcmFormat) {
    // Stereo16bit44100Hz is 16, so code is 15: channel 15 % 2 = 1, rate 15 / 4 = 3, bits 7 % 2 =
    // 1.
    const int ordinal = static_cast<int>(pcmFormat) % 128;
    if (ordinal < Mono8Bit8000Hz || ordinal > Stereo16bit48000Hz) return;
    const int code = ordinal - 1;
    MakePCMFormat(format, code % 2, code / 4, code / 2 % 2);
}

std::string FormatTagName(std::uint16_t tag) {
    switch (tag) {
    case 1:
        return "PCM";
    case 2:
        return "Microsoft ADPCM";
    case 3:
        return "PCM IEEE";
    case 4:
        return "VSELP";
    case 5:
        return "CSVD";
    case 6:
        return "A-Law";
    case 7:
        return "u-Law";
    case 8:
        return "DTS";
    case 17:
        return "IMA ADPCM";
    case 49:
        return "GSM 6.10";
    case 67:
        return "Microsoft G.723.1";
    case 80:
        return "MPEG";
    case 85:
        return "MPEG Layer-3";
    default:
        return {};
    }
}

std::string DescribeWaveFormat(const WAVEFORMATEX& format) {
    std::string text = KilohertzText(format.nSamplesPerSec) + " kHz";
    // A bit depth of 0 is left out of the text.
    if (format.wBitsPerSample != 0) text += ", " + std::to_string(format.wBitsPerSample) + " Bit";
    if (format.nChannels == 1 || format.nChannels == 2)
        text += std::string(", ") + ChannelNames[format.nChannels - 1];
    else
        text += ", " + std::to_string(format.nChannels) + " Ch";
    const std::string tagName = FormatTagName(format.wFormatTag);
    return tagName.empty() ? text : tagName + ": " + text;
}

} // namespace vidmora
