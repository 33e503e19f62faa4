// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/wave_file_conversion.h"

#include "audio/resampler.h"
#include "audio/riff_wave.h"
#include "audio/wave_format.h"
#include "platform/core/stream.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace vidmora {

namespace {

// The samples are read and converted this many frames at a time.
constexpr int FramesAtOnce = 4096;

// A WAV file opened for its sound.
struct TWaveInput {
    std::unique_ptr<TFileStream> File;
    // Format, Tag and the two data fields are meaningful only after OpenWave has returned true.
    TWaveFormatPtr Format;
    std::uint16_t Tag = 0; // of the sound: a WAVEFORMATEXTENSIBLE's SubFormat
    std::uint32_t DataSize = 0;
    // Counted from the start of the file; reading the samples begins by seeking here.
    std::uint32_t DataOffset = 0;

    // libswresample has no packed 24-bit samples: they are widened to 32 bits first.
    bool Packed24Bits() const { return Tag == WAVE_FORMAT_PCM && Format->wBitsPerSample == 24; }
};

// Used only to word the error once the header could not be read. It compares bytes 0 to 3 and 8 to
// 11, passing over the size between them; a file shorter than 12 bytes counts as no WAV file. Its
// stream calls can throw, so it belongs inside the caller's try block.
bool StartsAsWave(TStream& stream) {
    std::uint8_t start[12] = {};
    stream.SetPosition(0);
    return stream.Read(start, sizeof start) == sizeof start && std::memcmp(start, "RIFF", 4) == 0 &&
           std::memcmp(start + 8, "WAVE", 4) == 0;
}

bool OpenWave(const std::string& fileName, TWaveInput& input, std::string& problem) {
    // Opening a pipe would wait for a writer.
    struct stat status {};
    // This follows symbolic links, so a link to a regular file is accepted.
    if (::stat(fileName.c_str(), &status) != 0) {
        problem = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        problem = "not a regular file";
        return false;
    }
    try {
        input.File = std::make_unique<TFileStream>(fileName, fmOpenRead);
        if (!ReadWaveHeaderFromStream(*input.File, input.Format, input.DataSize,
                                      input.DataOffset)) {
            problem = StartsAsWave(*input.File) ? "the WAV header is cut short or damaged"
                                                : "not a WAV file";
            return false;
        }
    } catch (const EStreamError& failure) {
        // The system's message is preferred when the failure carries an error code; otherwise the
        // exception's own text is used.
        problem = failure.Code() ? failure.Code().message() : failure.what();
        return false;
    }
    // Resolved once here, so the later checks treat an extensible header with a PCM SubFormat like
    // a plain PCM one.
    input.Tag = SoundFormatTag(input.Format.get(), WaveFormatSize(*input.Format));
    return true;
}

// Besides 8 or 16 bits and one or two channels, the derived fields must agree with each other:
// 44100 Hz stereo at 16 bits needs a block of 4 and 176400 bytes per second. The last product is
// taken in 64 bits so that a huge rate cannot wrap round to a matching value.
bool IsCarriedAsItIs(const TWaveInput& input) {
    const WAVEFORMATEX& format = *input.Format;
    return input.Tag == WAVE_FORMAT_PCM &&
           (format.wBitsPerSample == 8 || format.wBitsPerSample == 16) &&
           (format.nChannels == 1 || format.nChannels == 2) && format.nSamplesPerSec > 0 &&
           format.nBlockAlign == format.nChannels * format.wBitsPerSample / 8 &&
           format.nAvgBytesPerSec == std::uint64_t{format.nSamplesPerSec} * format.nBlockAlign;
}

// 16-bit PCM at the rate of Source, mono when Source is, else stereo.
WAVEFORMATEX ConvertedFormat(const WAVEFORMATEX& source) {
    // Zeroed first, so cbSize is 0 and no extra bytes are announced. Six channels of 24 bits at
    // 48000 Hz become stereo with a block of 4 and 192000 bytes per second.
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = source.nChannels == 1 ? 1 : 2;
    format.nSamplesPerSec = source.nSamplesPerSec;
    format.wBitsPerSample = 16;
    format.nBlockAlign = static_cast<std::uint16_t>(2 * format.nChannels);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    return format;
}

// The speakers of Input's channels: its channel mask when that names one for each channel,
// else the usual ones for their number.
AVChannelLayout ChannelLayoutOf(const TWaveInput& input) {
    const WAVEFORMATEX& format = *input.Format;
    AVChannelLayout layout{};
    // The size is checked as well as the tag, because the copy below reads the whole longer
    // record.
    if (format.wFormatTag == WAVE_FORMAT_EXTENSIBLE &&
        WaveFormatSize(format) >= sizeof(WAVEFORMATEXTENSIBLE)) {
        WAVEFORMATEXTENSIBLE extensible{};
        std::memcpy(&extensible, &format, sizeof extensible);
        // Six channels need a mask with exactly six bits set. A mask of 0, or one with too many or
        // too few speakers, falls through to the default layout.
        if (std::popcount(extensible.dwChannelMask) == format.nChannels &&
            av_channel_layout_from_mask(&layout, extensible.dwChannelMask) == 0)
            return layout;
    }
    av_channel_layout_default(&layout, format.nChannels);
    return layout;
}

// From Input's samples to those of ConvertedFormat; none when libswresample cannot.
TResampler ResamplerFor(const TWaveInput& input) {
    const WAVEFORMATEX& format = *input.Format;
    // Packed 24-bit sound is announced as 32-bit, which is what WriteConverted hands over after
    // widening; the two places must agree.
    const AVSampleFormat sampleFormat =
        SampleFormatOf(input.Tag, input.Packed24Bits() ? 32 : format.wBitsPerSample);
    // Frames must be tightly packed: 24-bit stereo passes with a block of 6 but not with 8. The
    // rate is limited because libswresample takes it as an int.
    if (sampleFormat == AV_SAMPLE_FMT_NONE || format.nChannels == 0 || format.nSamplesPerSec == 0 ||
        format.nSamplesPerSec > INT_MAX ||
        format.nBlockAlign != format.nChannels * format.wBitsPerSample / 8)
        return nullptr;
    AVChannelLayout from = ChannelLayoutOf(input), to{};
    av_channel_layout_default(&to, ConvertedFormat(format).nChannels);
    // The same rate goes in and out, so only the sample format and the channels change.
    const int rate = static_cast<int>(format.nSamplesPerSec);
    TResampler resampler = MakeResampler(from, sampleFormat, rate, to, AV_SAMPLE_FMT_S16, rate);
    av_channel_layout_uninit(&from);
    return resampler;
}

std::string CannotConvert(const WAVEFORMATEX& format) {
    return "its sound cannot be converted (" + DescribeWaveFormat(format) + ")";
}

// Packed 24-bit samples as the high bits of 32-bit ones.
void Widen24Bits(const std::uint8_t* packed, std::size_t count, std::vector<std::int32_t>& wide) {
    // Count is in samples, not frames. The three bytes are little-endian and land in bits 8 to 31,
    // which puts the sign in the right place: FF FF FF, or -1, becomes FFFFFF00, or -256, the same
    // level on the wider scale.
    wide.resize(count);
    for (std::size_t i = 0; i < count; ++i, packed += 3)
        wide[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(packed[0]) << 8 |
                                            static_cast<std::uint32_t>(packed[1]) << 16 |
                                            static_cast<std::uint32_t>(packed[2]) << 24);
}

// Writes Input's sound through Resampler into Output as a WAV file of Format; empty, or what
// failed. A failing stream throws EStreamError.
std::string WriteConverted(TWaveInput& input, SwrContext& resampler, const WAVEFORMATEX& format,
                           TFileStream& output) {
    TRiffChunkInfo riffChunk, dataChunk;
    const std::unique_ptr<TRiffFile> riff = StartWaveOnStream(output, format, riffChunk, dataChunk);
    if (!riff) return "cannot write the WAV header";
    const WAVEFORMATEX& source = *input.Format;
    std::vector<std::uint8_t> samples(static_cast<std::size_t>(FramesAtOnce) * source.nBlockAlign);
    std::vector<std::uint8_t> converted;
    std::vector<std::int32_t> widened;
    // Both streams are placed explicitly: the input after its header, the output at the start of
    // the data chunk just opened.
    input.File->SetPosition(input.DataOffset);
    output.SetPosition(dataChunk.DataOffset);
    // Counts whole frames, so a trailing piece is dropped: 4099 bytes with a block of 4 give 1024
    // frames. ResamplerFor has to accept the input first, as it checks the block size.
    for (std::uint32_t left = input.DataSize / source.nBlockAlign;;) {
        const int frames = static_cast<int>(std::min<std::uint32_t>(left, FramesAtOnce));
        // Without samples, the resampler gives what it still holds.
        const std::uint8_t* in = nullptr;
        if (frames > 0) {
            input.File->ReadBuffer(samples.data(), frames * source.nBlockAlign);
            in = samples.data();
            if (input.Packed24Bits()) {
                Widen24Bits(in, static_cast<std::size_t>(frames) * source.nChannels, widened);
                in = reinterpret_cast<const std::uint8_t*>(widened.data());
            }
        }
        // An upper bound in frames for the next call, including what the resampler holds back; the
        // number really made comes from swr_convert.
        const int capacity = swr_get_out_samples(&resampler, frames);
        if (capacity < 0) return "libswresample failed";
        converted.resize(static_cast<std::size_t>(capacity) * format.nBlockAlign);
        std::uint8_t* out = converted.data();
        // One output pointer is enough because the 16-bit samples are interleaved, not split into
        // a plane for each channel.
        const int made = swr_convert(&resampler, &out, capacity, in ? &in : nullptr, frames);
        if (made < 0) return "libswresample failed";
        output.WriteBuffer(converted.data(), static_cast<std::int64_t>(made) * format.nBlockAlign);
        // Tested after the conversion, so the pass without input still writes the held frames:
        // 10000 frames run as 4096, 4096, 1808 and then 0.
        if (frames == 0) break;
        left -= static_cast<std::uint32_t>(frames);
    }
    // The samples went straight to the output stream, so the RIFF writer is first moved to their
    // end. The chunks are then closed from the inside out, data before RIFF.
    if (riff->Seek(output.Position(), soBeginning) < 0 || !riff->Ascend(dataChunk) ||
        !riff->Ascend(riffChunk))
        return "the converted sound does not fit into a WAV file";
    return "";
}

} // namespace

std::optional<TWaveFileSound> ExamineWaveFile(const std::string& fileName, std::string& problem) {
    TWaveInput input;
    if (!OpenWave(fileName, input, problem)) return std::nullopt;
    if (IsCarriedAsItIs(input)) return TWaveFileSound::AsItIs;
    // The resampler is built only to see whether it can be, and is dropped at once;
    // ConvertWaveFile makes its own by the same rules, so the two agree.
    if (ResamplerFor(input)) return TWaveFileSound::Converted;
    problem = CannotConvert(*input.Format);
    return std::nullopt;
}

bool ConvertWaveFile(const std::string& source, const std::string& destination,
                     std::string& problem) {
    TWaveInput input;
    if (!OpenWave(source, input, problem)) return false;
    // Built before the output is created, so a source that cannot be converted leaves the
    // destination untouched.
    const TResampler resampler = ResamplerFor(input);
    if (!resampler) {
        problem = CannotConvert(*input.Format);
        return false;
    }
    try {
        // Its scope is the try block, so the file is closed again before the removal below.
        TFileStream output(destination, fmCreate);
        problem = WriteConverted(input, *resampler, ConvertedFormat(*input.Format), output);
    } catch (const EStreamError& failure) {
        problem = failure.what();
    }
    // The text alone decides success: WriteConverted returns an empty one when all went well,
    // which also replaces whatever the caller had passed in.
    if (problem.empty()) return true;
    std::error_code error;
    // A partly written file is not left behind. The overload with an error code does not throw,
    // and the first problem remains the one reported.
    std::filesystem::remove(destination, error);
    return false;
}

} // namespace vidmora
