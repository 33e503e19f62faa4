// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/riff_wave.h"
#include "audio/wave_repair.h"
#include "audio/wave_stream_adapter.h"
#include "platform/core/stream.h"
#include "tests/platform/media_tools.h"

#include "wave_samples.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>
#include <optional>

namespace vidmora {
namespace {

// Damages waves in known ways, runs RepairWaveFile on them and reads the result back. Unfinished
// and Finished build the bytes in memory, Prefix cuts them, and the table says how many sample
// bytes must survive or which problem is reported. A repaired file is checked through
// TWaveStreamAdapter, by its exact size and by its duration as ProbeStream reports it.
const WAVEFORMATEX Mono16 = StandardFormat(Mono16bit8000Hz);
const WAVEFORMATEX Stereo16 = StandardFormat(Stereo16bit8000Hz);
const WAVEFORMATEX Mono8 = StandardFormat(Mono8Bit8000Hz);

// 13 is odd, so the bytes run through all 256 values before they repeat, and a lost or shifted
// byte shows in a comparison.
TBytes Counting(std::size_t size) {
    TBytes bytes(size);
    for (std::size_t at = 0; at < size; ++at)
        bytes[at] = static_cast<std::uint8_t>(at * 13);
    return bytes;
}

// A wave as the recorder leaves it when it is killed: the header with both sizes 0, then
// Samples.
TBytes Unfinished(const WAVEFORMATEX& format, const TBytes& samples) {
    TMemoryStream stream;
    TRiffChunkInfo riff, data;
    // The returned RIFF object is dropped at once and the chunks are not closed, which leaves
    // their sizes unset.
    EXPECT_NE(StartWaveOnStream(stream, format, riff, data), nullptr);
    stream.WriteBuffer(samples.data(), static_cast<std::int64_t>(samples.size()));
    return {stream.Memory(), stream.Memory() + stream.Size()};
}

// A wave written to its end, whose 'data' size then says Claimed.
TBytes Finished(const WAVEFORMATEX& format, const TBytes& samples,
                std::optional<std::uint32_t> claimed = {}) {
    TMemoryStream stream;
    {
        // The adapter borrows the stream, so the bytes can still be taken from it after the
        // adapter is gone.
        TWaveStreamAdapter wave(stream);
        EXPECT_TRUE(wave.BeginWrite(format));
        wave.WriteData(samples.data(), static_cast<std::int64_t>(samples.size()));
        EXPECT_TRUE(wave.EndWrite());
    }
    TBytes bytes(stream.Memory(), stream.Memory() + stream.Size());
    // The data size stands little-endian at offset 42, the last 4 bytes of the 46-byte header.
    // 90000 is 0x15F90 and becomes 90 5F 01 00.
    if (claimed)
        for (int i = 0; i < 4; ++i)
            bytes[42 + i] = static_cast<std::uint8_t>(*claimed >> (8 * i));
    return bytes;
}

// Size must not exceed the length of bytes.
TBytes Prefix(const TBytes& bytes, std::size_t size) {
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size)};
}

TBytes Text(const std::string& text) {
    return {text.begin(), text.end()};
}

} // namespace

TEST(RepairWaveFile, MakesCutWavesWholeAndRefusesOtherFiles) {
    // 1003 is 250 blocks of 4 and 3 bytes over, so the stereo case keeps 1000.
    const TBytes samples = Counting(1003);
    struct TCase {
        const char* Name;
        WAVEFORMATEX Format;
        TBytes File;
        std::uint32_t Kept;  // the samples of a repaired wave
        const char* Problem; // of a refused one
    };
    // Incomplete blocks are dropped: 1001 bytes of 16-bit mono keep 1000, while 8-bit mono keeps
    // all 1001. A claimed size counts only as far as the file reaches. The cut at 30 bytes falls
    // inside the format, which takes bytes 20 to 37.
    const TCase cases[] = {
        {"sizes 0", Mono16, Unfinished(Mono16, Prefix(samples, 1000)), 1000, nullptr},
        {"cut inside a sample", Mono16, Unfinished(Mono16, Prefix(samples, 1001)), 1000, nullptr},
        {"cut inside a block of 4", Stereo16, Unfinished(Stereo16, samples), 1000, nullptr},
        {"odd 8-bit data, given its pad byte", Mono8, Unfinished(Mono8, Prefix(samples, 1001)),
         1001, nullptr},
        {"a header only", Mono16, Unfinished(Mono16, {}), 0, nullptr},
        {"a finished wave", Mono16, Finished(Mono16, Prefix(samples, 1000)), 1000, nullptr},
        {"a size past the end", Mono16, Finished(Mono16, Prefix(samples, 600), 90000), 600,
         nullptr},
        {"not a wave", Mono16, Text("just some text, no RIFF at all"), 0, "not a WAV file"},
        {"cut inside the format", Mono16, Prefix(Unfinished(Mono16, {}), 30), 0,
         "no wave format in the WAV header"},
        {"shorter than a header", Mono16, Text("RIFF"), 0, "no WAV header"},
    };
    QTemporaryDir folder;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string fileName = folder.filePath("cut.wav").toStdString();
        {
            // Closed at the end of this block, before the repair opens the file by name.
            TFileStream file(fileName, fmCreate);
            file.WriteBuffer(c.File.data(), static_cast<std::int64_t>(c.File.size()));
        }
        std::string problem;
        const bool repaired = RepairWaveFile(fileName, problem);
        if (c.Problem) {
            EXPECT_FALSE(repaired);
            EXPECT_EQ(problem, c.Problem);
            // A refused file has no samples to compare.
            continue;
        }
        ASSERT_TRUE(repaired) << problem;
        // The adapter owns this stream and closes it at the end of the pass, before the next case
        // creates the file again.
        TWaveStreamAdapter wave(std::make_unique<TFileStream>(fileName, fmOpenRead));
        ASSERT_TRUE(wave.IsValid());
        EXPECT_EQ(wave.DataSize(), c.Kept);
        // Header, samples and a pad byte after an odd count: 46 + 1001 + 1 = 1048.
        EXPECT_EQ(std::filesystem::file_size(fileName), 46 + c.Kept + c.Kept % 2);
        TBytes read(c.Kept);
        if (c.Kept > 0) {
            ASSERT_TRUE(wave.BeginReadData());
            EXPECT_EQ(wave.ReadData(read.data(), c.Kept), c.Kept);
            wave.EndReadData();
        }
        EXPECT_EQ(read, Prefix(samples, c.Kept));
        if (c.Kept == 0) continue;
        char duration[32];
        // Compared as text with six decimals: 1000 bytes at 16000 a second are 0.062500.
        std::snprintf(duration, sizeof duration, "%.6f",
                      static_cast<double>(c.Kept) / c.Format.nAvgBytesPerSec);
        EXPECT_EQ(ProbeStream(fileName, "a").at("duration"), duration);
    }

    std::string problem;
    EXPECT_FALSE(RepairWaveFile(folder.filePath("missing.wav").toStdString(), problem));
    // Only the start of the text is compared.
    EXPECT_TRUE(problem.starts_with("cannot open the file")) << problem;
}

} // namespace vidmora
