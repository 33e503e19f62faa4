// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/wave_mix.h"

#include "audio/riff_wave.h"
#include "platform/core/stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace vidmora {

namespace {

// The samples are combined this many frames at a time.
constexpr std::int64_t FramesAtOnce = 4096;

// An input file with its parsed header; sizes and offsets are in bytes. Frames divides by
// nBlockAlign, so it may be called only after OpenWave has succeeded, and it drops an incomplete
// last frame.
struct TWaveInput {
    std::unique_ptr<TFileStream> File;
    TWaveFormatPtr Format;
    std::uint32_t DataSize = 0;
    std::uint32_t DataOffset = 0;

    std::int64_t Frames() const { return DataSize / Format->nBlockAlign; }
};

std::string OpenWave(const std::string& fileName, TWaveInput& input) {
    input.File = std::make_unique<TFileStream>(fileName, fmOpenRead);
    if (!ReadWaveHeaderFromStream(*input.File, input.Format, input.DataSize, input.DataOffset))
        return fileName + ": not a WAV file";
    const WAVEFORMATEX& format = *input.Format;
    // The block size must follow from the other fields, 2 * 16 / 8 = 4 for 16-bit stereo, because
    // the frame arithmetic below relies on it and on its not being zero.
    if (format.wFormatTag != WAVE_FORMAT_PCM ||
        (format.wBitsPerSample != 8 && format.wBitsPerSample != 16) || format.nChannels == 0 ||
        format.nBlockAlign != format.nChannels * format.wBitsPerSample / 8)
        return fileName + ": not 8- or 16-bit PCM";
    return "";
}

// The tag and block size need no comparison: OpenWave has fixed the first and derives the second
// from the fields compared here.
bool SameFormat(const WAVEFORMATEX& a, const WAVEFORMATEX& b) {
    return a.nChannels == b.nChannels && a.nSamplesPerSec == b.nSamplesPerSec &&
           a.wBitsPerSample == b.wBitsPerSample;
}

// Reads Count frames from frame Start of Input into Data (as bytes), silence outside its data.
void ReadFrames(TWaveInput& input, std::int64_t start, std::int64_t count,
                std::vector<std::uint8_t>& data) {
    const WAVEFORMATEX& format = *input.Format;
    // The buffer starts as silence, 0x80 for unsigned 8-bit samples, and the file then overwrites
    // just the part it covers.
    data.assign(static_cast<std::size_t>(count) * format.nBlockAlign,
                format.wBitsPerSample == 8 ? 0x80 : 0);
    // With start -1000, count 4096 and 5000 frames in the file, from is 0 and to is 3096; the
    // samples land 1000 frames into the buffer, after the silence.
    const std::int64_t from = std::max<std::int64_t>(start, 0);
    const std::int64_t to = std::min(start + count, input.Frames());
    if (from >= to) return;
    input.File->SetPosition(input.DataOffset + from * format.nBlockAlign);
    input.File->ReadBuffer(data.data() + (from - start) * format.nBlockAlign,
                           (to - from) * format.nBlockAlign);
}

// Adds the samples of Added to those of Sum, held at the limits of the samples' range.
void AddSaturated(std::vector<std::uint8_t>& sum, const std::vector<std::uint8_t>& added,
                  int bitsPerSample) {
    // Both buffers come from ReadFrames with the same count and format, so they have one size. Two
    // 8-bit samples of 200 give 272, held at 255.
    if (bitsPerSample == 8) {
        // Unsigned 8-bit samples are silent at 128.
        for (std::size_t i = 0; i < sum.size(); ++i)
            sum[i] = static_cast<std::uint8_t>(std::clamp(sum[i] + added[i] - 128, 0, 255));
        return;
    }
    // The addition is done in int, so 30000 + 10000 reaches 40000 before it is held at 32767.
    // memcpy avoids reading the byte buffer through a pointer of another type.
    for (std::size_t i = 0; i + 1 < sum.size(); i += 2) {
        std::int16_t a, b;
        std::memcpy(&a, &sum[i], 2);
        std::memcpy(&b, &added[i], 2);
        const auto total = static_cast<std::int16_t>(std::clamp(a + b, -32768, 32767));
        std::memcpy(&sum[i], &total, 2);
    }
}

// The first input sets the format and the length; sound of the second beyond that length is
// dropped.
std::string Combine(TWaveInput& first, TWaveInput& second, std::int64_t secondOffset,
                    TWaveCombination combination, TFileStream& output) {
    const WAVEFORMATEX& format = *first.Format;
    TRiffChunkInfo riffChunk, dataChunk;
    const std::unique_ptr<TRiffFile> riff = StartWaveOnStream(output, format, riffChunk, dataChunk);
    if (!riff) return "cannot write the WAV header";
    std::vector<std::uint8_t> sum, added;
    for (std::int64_t frame = 0; frame < first.Frames(); frame += FramesAtOnce) {
        const std::int64_t count = std::min(FramesAtOnce, first.Frames() - frame);
        // Frame N of the first falls on frame N - secondOffset of the second, which ReadFrames
        // accepts even when negative.
        ReadFrames(second, frame - secondOffset, count, sum);
        if (combination == TWaveCombination::Mixed) {
            ReadFrames(first, frame, count, added);
            AddSaturated(sum, added, format.wBitsPerSample);
        }
        output.WriteBuffer(sum.data(), static_cast<std::int64_t>(sum.size()));
    }
    // The samples went straight to output, so riff must be moved to their end before the chunks
    // are closed, the inner one first.
    if (riff->Seek(output.Position(), soBeginning) < 0 || !riff->Ascend(dataChunk) ||
        !riff->Ascend(riffChunk))
        return "the combined sound does not fit into a WAV file";
    return "";
}

} // namespace

bool CombineWaveFiles(const std::string& first, const std::string& second,
                      std::chrono::microseconds secondLater, TWaveCombination combination,
                      const std::string& destination, std::string& problem) {
    try {
        TWaveInput firstInput, secondInput;
        // An empty problem means go on; each later step runs only while it stays empty.
        problem = OpenWave(first, firstInput);
        if (problem.empty()) problem = OpenWave(second, secondInput);
        if (problem.empty() && !SameFormat(*firstInput.Format, *secondInput.Format))
            problem = second + ": not of the format of " + first;
        if (problem.empty()) {
            TFileStream output(destination, fmCreate);
            // A quarter of a second at 44100 Hz is 11025 frames; for a negative offset, frame 0
            // takes frame 11025 of the second.
            const std::int64_t secondOffset =
                std::llround(secondLater.count() * 1e-6 * firstInput.Format->nSamplesPerSec);
            problem = Combine(firstInput, secondInput, secondOffset, combination, output);
        }
    } catch (const EStreamError& failure) {
        problem = failure.Code() ? failure.Code().message() : failure.what();
    }
    if (problem.empty()) return true;
    // The streams have gone out of scope by now, so the file is closed before it is removed. The
    // error code keeps a failed removal from throwing.
    std::error_code error;
    std::filesystem::remove(destination, error);
    return false;
}

} // namespace vidmora
