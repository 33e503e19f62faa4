// SPDX-License-Identifier: GPL-3.0-or-later
// The files of a replay: the sound cut out of a WAV file that is still being written.
#include "engine/replay_save.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstring>
#include <fstream>
#include <iterator>

using namespace vidmora;

namespace {

// A WAV file as the recorder has it while it records: its sizes not yet set (0), Seconds of
// 8000 Hz 16-bit mono whose sample N is N (mod 65536).
std::string WriteGrowingWave(const std::string& file, int seconds) {
    auto put32 = [](std::string& s, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            s += static_cast<char>(v >> (8 * i));
    };
    auto put16 = [](std::string& s, std::uint16_t v) {
        s += static_cast<char>(v);
        s += static_cast<char>(v >> 8);
    };
    std::string bytes = "RIFF";
    put32(bytes, 0);
    bytes += "WAVEfmt ";
    put32(bytes, 18);
    put16(bytes, 1);
    put16(bytes, 1);
    put32(bytes, 8000);
    put32(bytes, 16000);
    put16(bytes, 2);
    put16(bytes, 16);
    put16(bytes, 0);
    bytes += "data";
    put32(bytes, 0);
    for (int n = 0; n < seconds * 8000; ++n)
        put16(bytes, static_cast<std::uint16_t>(n));
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
}

std::vector<std::uint16_t> Samples(const std::string& file, std::int64_t& dataOffset) {
    TWaveFormatPtr format;
    EXPECT_TRUE(ReadGrowingWaveHeader(file, format, dataOffset));
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<std::uint16_t> samples((bytes.size() - dataOffset) / 2);
    std::memcpy(samples.data(), bytes.data() + dataOffset, samples.size() * 2);
    return samples;
}

} // namespace

TEST(ReplayFiles, TheSoundOfAWindowIsCutOutOfAWaveFileBeingWritten) {
    QTemporaryDir folder;
    const std::string growing = WriteGrowingWave(folder.filePath("live.wav").toStdString(), 5);
    const std::string cut = folder.filePath("cut.wav").toStdString();
    struct Case {
        double FromMs, ToMs;
        std::size_t First, Count; // samples
    };
    for (const Case& c : {Case{500, 1500, 4000, 8000}, Case{0, 250, 0, 2000},
                          // past what was written: up to its end
                          Case{4500, 9000, 36000, 4000}, Case{6000, 7000, 0, 0}}) {
        SCOPED_TRACE(c.FromMs);
        std::string problem;
        ASSERT_TRUE(CutWaveFile(growing, cut, c.FromMs, c.ToMs, problem)) << problem;
        std::int64_t offset = 0;
        const std::vector<std::uint16_t> samples = Samples(cut, offset);
        ASSERT_EQ(samples.size(), c.Count);
        for (std::size_t i = 0; i < samples.size(); ++i)
            ASSERT_EQ(samples[i], static_cast<std::uint16_t>(c.First + i)) << i;
    }
    std::string problem;
    EXPECT_FALSE(CutWaveFile(folder.filePath("none.wav").toStdString(), cut, 0, 1000, problem));
    EXPECT_FALSE(problem.empty());
}
