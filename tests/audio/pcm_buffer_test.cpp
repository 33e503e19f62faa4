// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/pcm_buffer.h"

#include "wave_samples.h"

#include <gtest/gtest.h>

namespace vidmora {
namespace {

// Pins down the arithmetic of the PCM buffer functions on small buffers whose results can be
// worked out by hand. Samples of 8 bits are unsigned around 128 and samples of 16 bits are signed
// around 0, so the operations are tried in both sizes. Formats outside these two must be refused
// with the buffer untouched. The three formats here are constants shared by the tests; each test
// makes its own buffers.
const WAVEFORMATEX Mono8 = StandardFormat(Mono8Bit8000Hz);
const WAVEFORMATEX Mono16 = StandardFormat(Mono16bit8000Hz);
const WAVEFORMATEX Stereo16 = StandardFormat(Stereo16bit8000Hz);

// Formats the buffer operations refuse: other sample sizes and other tags.
std::vector<WAVEFORMATEX> OtherFormats() {
    WAVEFORMATEX pcm24 = Mono16;
    pcm24.wBitsPerSample = 24;
    WAVEFORMATEX float32 = Mono16;
    float32.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
    float32.wBitsPerSample = 32;
    // 16 bits wide like the accepted format, so that only a check of the tag can refuse it.
    WAVEFORMATEX adpcm16 = Mono16;
    adpcm16.wFormatTag = 2;
    return {pcm24, float32, adpcm16};
}

TEST(PeakLevelPercent, MeasuresThePositiveHalfWave) {
    struct TCase {
        const char* Name;
        WAVEFORMATEX Format;
        TBytes Buffer;
        int Level;
    };
    // The level is the highest sample above the zero line as a share of the largest positive one,
    // cut to a whole percent. 192 gives 64 * 100 / 127 = 50; the bytes 00 10 are 4096, and 4096 *
    // 100 / 32767 = 12.5 gives 12. An empty buffer is silent, not an error.
    const TCase cases[] = {
        {"8-bit never above the zero line", Mono8, {0, 60, 127, 128}, 0},
        {"8-bit full scale", Mono8, {128, 255, 0}, 100},
        {"8-bit half scale", Mono8, {192, 0}, 50},
        {"16-bit negative only", Mono16, Bytes16({-32768, -1, -20000}), 0},
        {"16-bit full scale", Mono16, Bytes16({-5, 32767}), 100},
        {"16-bit half scale, stereo", Stereo16, Bytes16({0, 16384, -32768, 100}), 50},
        {"16-bit, an odd last byte is no sample", Mono16, {0x00, 0x10, 0x7F}, 12},
        {"empty", Mono16, {}, 0},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(PeakLevelPercent(c.Buffer.data(), c.Buffer.size(), c.Format), c.Level) << c.Name;
}

TEST(PcmBuffer, OtherFormatsAreRefusedAndLeftAlone) {
    const TBytes original = Bytes16({1000, -1000, 2000, 3000});
    for (const WAVEFORMATEX& format : OtherFormats()) {
        TBytes buffer = original;
        // Input and output are the same memory, so a refused average that still wrote something
        // would show in the comparison below.
        const TPCMInput input{buffer.data(), buffer.size()};
        // -1 tells a refused format from a silent buffer, whose level is 0.
        EXPECT_EQ(PeakLevelPercent(buffer.data(), buffer.size(), format), -1);
        EXPECT_FALSE(ReversePCM(buffer.data(), buffer.size(), format));
        EXPECT_FALSE(FillPCMSilence(buffer.data(), buffer.size(), format));
        EXPECT_FALSE(ScalePCMVolume(buffer.data(), buffer.size(), format, 50));
        EXPECT_FALSE(AveragePCMBuffers({&input, 1}, format, buffer.size(), buffer.data()));
        EXPECT_EQ(buffer, original) << format.wFormatTag << "/" << format.wBitsPerSample;
    }
}

TEST(FillPCMSilence, WritesTheZeroLineOfTheFormat) {
    TBytes bytes8(5, 7);
    ASSERT_TRUE(FillPCMSilence(bytes8.data(), bytes8.size(), Mono8));
    EXPECT_EQ(bytes8, TBytes(5, 128));
    TBytes bytes16(6, 7);
    // Six bytes are one and a half stereo frames; the fill goes by bytes and reaches the last one
    // too.
    ASSERT_TRUE(FillPCMSilence(bytes16.data(), bytes16.size(), Stereo16));
    EXPECT_EQ(bytes16, TBytes(6, 0));
}

TEST(ReversePCM, ReversesWholeSamples) {
    TBytes bytes8{1, 2, 3, 4, 5};
    ASSERT_TRUE(ReversePCM(bytes8.data(), bytes8.size(), Mono8));
    EXPECT_EQ(bytes8, (TBytes{5, 4, 3, 2, 1}));
    TBytes bytes16 = Bytes16({1, -2, 300, -400});
    // Samples are reversed one by one, not frame by frame, so left and right change places: (1,
    // -2), (300, -400) becomes (-400, 300), (-2, 1).
    ASSERT_TRUE(ReversePCM(bytes16.data(), bytes16.size(), Stereo16));
    EXPECT_EQ(Samples16(bytes16), (std::vector<std::int16_t>{-400, 300, -2, 1}));
}

TEST(ScalePCMVolume, ScalesAroundTheZeroLineAndClamps) {
    struct TCase16 {
        int Percent;
        std::vector<std::int16_t> Before, After;
    };
    // Percent is a change, not a level: 50 makes 1000 into 1500, and -100 gives silence. At -50,
    // 1001 loses 500.5, cut to 500, which leaves 501. The clamp is symmetric at 32767, so even a
    // change of 0 turns -32768 into -32767.
    const TCase16 cases16[] = {
        {50, {1000, -1000, 0}, {1500, -1500, 0}}, {100, {20000, -20000}, {32767, -32767}},
        {-50, {1001, -1001}, {501, -501}}, // 500.5 truncates toward zero
        {-100, {32767, -32768}, {0, 0}},          {0, {-32768, 5}, {-32767, 5}},
    };
    for (const TCase16& c : cases16) {
        TBytes bytes = Bytes16(c.Before);
        ASSERT_TRUE(ScalePCMVolume(bytes.data(), bytes.size(), Mono16, c.Percent));
        EXPECT_EQ(Samples16(bytes), c.After) << c.Percent;
    }
    struct TCase8 {
        int Percent;
        TBytes Before, After;
    };
    // The distance from 128 is scaled: 192 is 64 above, 96 after +50 %, hence 224. At +100 % both
    // 255 and 0 stay at their limits.
    const TCase8 cases8[] = {
        {50, {192, 64, 128}, {224, 32, 128}},
        {100, {255, 0, 128}, {255, 0, 128}},
        {-50, {200, 56}, {164, 92}},
    };
    for (const TCase8& c : cases8) {
        TBytes bytes = c.Before;
        ASSERT_TRUE(ScalePCMVolume(bytes.data(), bytes.size(), Mono8, c.Percent));
        EXPECT_EQ(bytes, c.After) << c.Percent;
    }
}

TEST(AveragePCMBuffers, DividesByAllInputsWhileEndedOnesAreSilent) {
    const TBytes long16 = Bytes16({1000, 2000, -3000});
    const TBytes short16 = Bytes16({3000});
    const TPCMInput inputs16[] = {{long16.data(), long16.size()}, {short16.data(), short16.size()}};
    TBytes out16(6);
    ASSERT_TRUE(AveragePCMBuffers(inputs16, Mono16, out16.size(), out16.data()));
    // The divisor stays 2 after the short input has ended: (1000 + 3000) / 2 = 2000, then 2000 / 2
    // = 1000.
    EXPECT_EQ(Samples16(out16), (std::vector<std::int16_t>{2000, 1000, -1500}));

    const TBytes long8{138, 148, 28};
    const TBytes short8{158};
    const TPCMInput inputs8[] = {{long8.data(), long8.size()}, {short8.data(), short8.size()}};
    TBytes out8(3);
    ASSERT_TRUE(AveragePCMBuffers(inputs8, Mono8, out8.size(), out8.data()));
    // Distances from 128 are averaged, and an ended input counts as 128, not 0: (10 + 30) / 2 = 20
    // gives 148, then 20 / 2 = 10 gives 138.
    EXPECT_EQ(out8, (TBytes{148, 138, 78}));
}

TEST(AveragePCMBuffers, NeedsAtLeastOneInput) {
    TBytes out(4, 7);
    // The count of inputs is the divisor, so none at all must be refused before any output is
    // written.
    EXPECT_FALSE(AveragePCMBuffers({}, Mono16, out.size(), out.data()));
    EXPECT_EQ(out, TBytes(4, 7));
}

} // namespace
} // namespace vidmora
