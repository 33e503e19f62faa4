// SPDX-License-Identifier: GPL-3.0-or-later
// Two recorded sounds put together for the save: mixed into one, or the second set in the
// first's time.
#include "audio/riff_wave.h"
#include "audio/wave_mix.h"
#include "platform/core/stream.h"
#include "wave_samples.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>

using namespace vidmora;
using namespace std::chrono_literals;

namespace {

// Puts two short waves into a temporary folder, combines them with CombineWaveFiles and compares
// the samples of the result byte for byte. WriteWave and ReadSamples go through the RIFF functions
// directly, so the input and the check do not rest on the code that combines. The formats run at
// 1000 Hz, which makes an offset of 1000 microseconds exactly one frame. A second test looks at
// refusals: the problem text and that no output file is left.
void WriteWave(const std::string& fileName, const WAVEFORMATEX& format, const TBytes& samples) {
    TFileStream file(fileName, fmCreate);
    TRiffChunkInfo riffChunk, dataChunk;
    const std::unique_ptr<TRiffFile> riff = StartWaveOnStream(file, format, riffChunk, dataChunk);
    ASSERT_TRUE(riff);
    file.WriteBuffer(samples.data(), static_cast<std::int64_t>(samples.size()));
    // The samples went to the file past riff, so riff is moved behind them before the chunks are
    // closed.
    ASSERT_GE(riff->Seek(file.Position(), soBeginning), 0);
    // The data chunk lies inside the RIFF chunk and has to be closed first; && keeps that order.
    ASSERT_TRUE(riff->Ascend(dataChunk) && riff->Ascend(riffChunk));
}

TBytes ReadSamples(const std::string& fileName, WAVEFORMATEX& format) {
    TFileStream file(fileName, fmOpenRead);
    TWaveFormatPtr read;
    std::uint32_t size = 0, offset = 0;
    EXPECT_TRUE(ReadWaveHeaderFromStream(file, read, size, offset));
    // Without a header the caller gets no samples and its format stays as it was.
    if (!read) return {};
    // Copied, because read releases its record when the function returns.
    format = *read;
    TBytes samples(size);
    file.SetPosition(offset);
    file.ReadBuffer(samples.data(), size);
    return samples;
}

// At 1000 Hz (the rate of these cases) a sample lasts a millisecond.
WAVEFORMATEX Format(int channels, int bits) {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<std::uint16_t>(channels);
    format.nSamplesPerSec = 1000;
    format.wBitsPerSample = static_cast<std::uint16_t>(bits);
    // Bytes of one frame: two channels of 16 bits make 4.
    format.nBlockAlign = static_cast<std::uint16_t>(channels * bits / 8);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    return format;
}

// SecondLater is the start of Second measured from the start of First, negative if it began
// earlier. Expected is as long as First in each case, whatever the length of Second.
struct TCombineCase {
    const char* What;
    WAVEFORMATEX Format;
    TBytes First, Second;
    std::chrono::microseconds SecondLater;
    TWaveCombination Combination;
    TBytes Expected;
};

TEST(WaveMix, SumsHeldAtTheLimitsAndSetsTheSecondInTheFirstsTime) {
    const WAVEFORMATEX mono16 = Format(1, 16), stereo16 = Format(2, 16), mono8 = Format(1, 8);
    // In the first case 30000 + 10000 is held at 32767 and -30000 - 10000 at -32768. 8-bit samples
    // are summed around 128: 200 + 100 - 128 = 172, while 50 + 20 - 128 = -58 is held at 0. With
    // the second a sample earlier its 10 is lost and 20 meets the first sample, 1 + 20 = 21. 1600
    // microseconds are 1.6 samples and round to 2, so the 7 lands on the third sample.
    const std::vector<TCombineCase> cases{
        {"16 bits, started together: sums, held at both ends", mono16,
         Bytes16({100, 30000, -30000, 32767, -5}), Bytes16({-40, 10000, -10000, 1, 5}), 0us,
         TWaveCombination::Mixed, Bytes16({60, 32767, -32768, 32767, 0})},
        {"the second two samples later: silence before it, cut at the first's end", mono16,
         Bytes16({1, 2, 3, 4, 5}), Bytes16({10, 20, 30, 40, 50}), 2000us, TWaveCombination::Mixed,
         Bytes16({1, 2, 13, 24, 35})},
        {"the second a sample earlier: its first sample is before the first's start", mono16,
         Bytes16({1, 2, 3, 4}), Bytes16({10, 20}), -1000us, TWaveCombination::Mixed,
         Bytes16({21, 2, 3, 4})},
        {"a shorter second, set alone: silence after it", mono16, Bytes16({1, 2, 3, 4}),
         Bytes16({10, 20}), 1000us, TWaveCombination::SecondAligned, Bytes16({0, 10, 20, 0})},
        {"stereo: a frame is both channels", stereo16, Bytes16({1, -1, 2, -2}),
         Bytes16({100, 200, 300, 400}), 1000us, TWaveCombination::Mixed,
         Bytes16({1, -1, 102, 198})},
        {"8 bits: silent at 128, held at 0 and 255",
         mono8,
         {128, 200, 50, 130},
         {128, 100, 20, 130},
         0us,
         TWaveCombination::Mixed,
         {128, 172, 0, 132}},
        {"8 bits set alone: silence is 128",
         mono8,
         {1, 2, 3},
         {200},
         1000us,
         TWaveCombination::SecondAligned,
         {128, 200, 128}},
        {"a fraction of a sample rounds to the nearest", mono16, Bytes16({0, 0, 0}), Bytes16({7}),
         1600us, TWaveCombination::Mixed, Bytes16({0, 0, 7})},
    };
    // The folder and its files go when this object does. The cases reuse the same three names, so
    // each one writes over the files of the last.
    QTemporaryDir folder;
    const std::string first = folder.filePath("first.wav").toStdString();
    const std::string second = folder.filePath("second.wav").toStdString();
    const std::string combined = folder.filePath("combined.wav").toStdString();
    for (const TCombineCase& c : cases) {
        SCOPED_TRACE(c.What);
        WriteWave(first, c.Format, c.First);
        WriteWave(second, c.Format, c.Second);
        std::string problem;
        // Stops at a failure, as there would be no result to read.
        ASSERT_TRUE(
            CombineWaveFiles(first, second, c.SecondLater, c.Combination, combined, problem))
            << problem;
        WAVEFORMATEX format{};
        // Also fills format, so it has to come before the checks below.
        EXPECT_EQ(ReadSamples(combined, format), c.Expected);
        EXPECT_EQ(format.nChannels, c.Format.nChannels);
        EXPECT_EQ(format.wBitsPerSample, c.Format.wBitsPerSample);
        EXPECT_EQ(format.nSamplesPerSec, c.Format.nSamplesPerSec);
    }
}

// The two inputs are tested as a pair: the first is a good mono wave in both cases and only the
// second is at fault.
TEST(WaveMix, SoundsThatCannotBePutTogetherAreRefusedAndLeaveNoFile) {
    QTemporaryDir folder;
    const std::string first = folder.filePath("first.wav").toStdString();
    const std::string second = folder.filePath("second.wav").toStdString();
    const std::string combined = folder.filePath("combined.wav").toStdString();
    WriteWave(first, Format(1, 16), Bytes16({1, 2}));
    struct TCase {
        const char* What;
        std::string Second;
        std::string Problem;
    } cases[] = {
        {"another format", second, second + ": not of the format of " + first},
        {"a missing file", folder.filePath("none.wav").toStdString(), "No such file or directory"},
    };
    // Stereo against mono is the only difference. The table above holds just the names, so the
    // file can be written after it, but it must exist before the loop.
    WriteWave(second, Format(2, 16), Bytes16({1, 2, 3, 4}));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        std::string problem;
        EXPECT_FALSE(
            CombineWaveFiles(first, c.Second, 0us, TWaveCombination::Mixed, combined, problem));
        // The text names the second file first; for a file that is missing it is the system's own
        // message.
        EXPECT_EQ(problem, c.Problem);
        // The folder is new and nothing has written this name, so a file here could only be a
        // leftover of the refused call.
        EXPECT_FALSE(std::filesystem::exists(combined));
    }
}

} // namespace
