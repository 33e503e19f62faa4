// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/wave_format.h"

#include "wave_samples.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <cstring>

namespace vidmora {
namespace {

// The texts below are written with a full stop; each test chooses the locale it describes in.
class WaveFormatText : public testing::Test {
protected:
    // The default locale is global to the process, so it is set before each test and put back
    // after it.
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    void TearDown() override { QLocale::setDefault(FUserLocale); }

private:
    // Default-constructed with the fixture, before SetUp runs, and so holds the default locale
    // that was in force until then.
    QLocale FUserLocale;
};

// One row of the table: the format's code, the fields it must produce and its text in the C
// locale.
struct TStandardFormatCase {
    TPCMFormat Format;
    std::uint16_t Channels;
    std::uint32_t Rate;
    std::uint16_t Bits;
    std::uint16_t BlockAlign;
    std::uint32_t BytesPerSec;
    const char* Description;
};

// The last two numbers follow from the others: BlockAlign is Channels * Bits / 8 and BytesPerSec
// is Rate * BlockAlign. For 16-bit stereo at 44100 Hz that is 4 and 176400. A new format needs a
// row here to be covered.
const TStandardFormatCase StandardFormats[] = {
    {Mono8Bit8000Hz, 1, 8000, 8, 1, 8000, "PCM: 8.000 kHz, 8 Bit, Mono"},
    {Stereo8bit8000Hz, 2, 8000, 8, 2, 16000, "PCM: 8.000 kHz, 8 Bit, Stereo"},
    {Mono16bit8000Hz, 1, 8000, 16, 2, 16000, "PCM: 8.000 kHz, 16 Bit, Mono"},
    {Stereo16bit8000Hz, 2, 8000, 16, 4, 32000, "PCM: 8.000 kHz, 16 Bit, Stereo"},
    {Mono8bit11025Hz, 1, 11025, 8, 1, 11025, "PCM: 11.025 kHz, 8 Bit, Mono"},
    {Stereo8bit11025Hz, 2, 11025, 8, 2, 22050, "PCM: 11.025 kHz, 8 Bit, Stereo"},
    {Mono16bit11025Hz, 1, 11025, 16, 2, 22050, "PCM: 11.025 kHz, 16 Bit, Mono"},
    {Stereo16bit11025Hz, 2, 11025, 16, 4, 44100, "PCM: 11.025 kHz, 16 Bit, Stereo"},
    {Mono8bit22050Hz, 1, 22050, 8, 1, 22050, "PCM: 22.050 kHz, 8 Bit, Mono"},
    {Stereo8bit22050Hz, 2, 22050, 8, 2, 44100, "PCM: 22.050 kHz, 8 Bit, Stereo"},
    {Mono16bit22050Hz, 1, 22050, 16, 2, 44100, "PCM: 22.050 kHz, 16 Bit, Mono"},
    {Stereo16bit22050Hz, 2, 22050, 16, 4, 88200, "PCM: 22.050 kHz, 16 Bit, Stereo"},
    {Mono8bit44100Hz, 1, 44100, 8, 1, 44100, "PCM: 44.100 kHz, 8 Bit, Mono"},
    {Stereo8bit44100Hz, 2, 44100, 8, 2, 88200, "PCM: 44.100 kHz, 8 Bit, Stereo"},
    {Mono16bit44100Hz, 1, 44100, 16, 2, 88200, "PCM: 44.100 kHz, 16 Bit, Mono"},
    {Stereo16bit44100Hz, 2, 44100, 16, 4, 176400, "PCM: 44.100 kHz, 16 Bit, Stereo"},
    {Mono8bit48000Hz, 1, 48000, 8, 1, 48000, "PCM: 48.000 kHz, 8 Bit, Mono"},
    {Stereo8bit48000Hz, 2, 48000, 8, 2, 96000, "PCM: 48.000 kHz, 8 Bit, Stereo"},
    {Mono16bit48000Hz, 1, 48000, 16, 2, 96000, "PCM: 48.000 kHz, 16 Bit, Mono"},
    {Stereo16bit48000Hz, 2, 48000, 16, 4, 192000, "PCM: 48.000 kHz, 16 Bit, Stereo"},
};

TEST_F(WaveFormatText, EveryStandardFormatHasItsFieldsAndDescription) {
    for (const TStandardFormatCase& expected : StandardFormats) {
        // The loop shares its checks among all rows, so the trace names the row that failed.
        SCOPED_TRACE(expected.Description);
        const WAVEFORMATEX format = StandardFormat(expected.Format);
        EXPECT_EQ(format.wFormatTag, WAVE_FORMAT_PCM);
        EXPECT_EQ(format.nChannels, expected.Channels);
        EXPECT_EQ(format.nSamplesPerSec, expected.Rate);
        EXPECT_EQ(format.wBitsPerSample, expected.Bits);
        EXPECT_EQ(format.nBlockAlign, expected.BlockAlign);
        EXPECT_EQ(format.nAvgBytesPerSec, expected.BytesPerSec);
        // Plain PCM has no extra bytes behind the record.
        EXPECT_EQ(format.cbSize, 0);
        EXPECT_EQ(DescribeWaveFormat(format), expected.Description);
    }
}

TEST_F(WaveFormatText, UsesTheDecimalSeparatorOfTheLocale) {
    // Replaces the C locale chosen by SetUp; TearDown undoes this too.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(DescribeWaveFormat(StandardFormat(Mono16bit8000Hz)), "PCM: 8,000 kHz, 16 Bit, Mono");
}

TEST_F(WaveFormatText, DescribesFormatsWithoutBitsOrWithMoreChannels) {
    struct TCase {
        std::uint16_t Tag, Channels;
        std::uint32_t Rate;
        std::uint16_t Bits;
        const char* Description;
    };
    // Three rules meet here. Zero bits drop the bit part, one or two channels have a name while
    // other counts, 0 included, are written as a number with Ch, and an unknown tag drops the name
    // together with its colon.
    const TCase cases[] = {
        {85, 2, 44100, 0, "MPEG Layer-3: 44.100 kHz, Stereo"},
        {1, 6, 48000, 16, "PCM: 48.000 kHz, 16 Bit, 6 Ch"},
        {2, 1, 22050, 4, "Microsoft ADPCM: 22.050 kHz, 4 Bit, Mono"},
        {17, 8, 96000, 0, "IMA ADPCM: 96.000 kHz, 8 Ch"},
        {0x1234, 1, 8000, 0, "8.000 kHz, Mono"},
        {0x1234, 0, 8000, 8, "8.000 kHz, 8 Bit, 0 Ch"},
    };
    for (const TCase& c : cases) {
        // Block size and byte rate stay 0, so the text cannot depend on them.
        const WAVEFORMATEX format{c.Tag, c.Channels, c.Rate, 0, 0, c.Bits, 0};
        EXPECT_EQ(DescribeWaveFormat(format), c.Description);
    }
}

TEST(FormatTagName, NamesTheKnownTagsOnly) {
    // The last three tags have no name and give an empty text, which is how DescribeWaveFormat
    // comes to leave the name out.
    const std::pair<std::uint16_t, const char*> names[] = {
        {1, "PCM"},
        {2, "Microsoft ADPCM"},
        {3, "PCM IEEE"},
        {4, "VSELP"},
        {5, "CSVD"},
        {6, "A-Law"},
        {7, "u-Law"},
        {8, "DTS"},
        {17, "IMA ADPCM"},
        {49, "GSM 6.10"},
        {67, "Microsoft G.723.1"},
        {80, "MPEG"},
        {85, "MPEG Layer-3"},
        {0, ""},
        {9, ""},
        {0xFFFE, ""},
    };
    for (const auto& [tag, name] : names)
        EXPECT_EQ(FormatTagName(tag), name) << tag;
}

TEST(MakePCMFormat, CodesOutOfRangeKeepTheirFields) {
    // The block size and byte rate start at 1, which is wrong for 6 channels of 24 bits, so it
    // shows that they are computed anew.
    WAVEFORMATEX format{0x55, 6, 12345, 1, 1, 24, 22};
    // None of the three codes stands for a value, so channels, rate and bits stay as they were,
    // while the tag, the derived fields and cbSize are still written.
    MakePCMFormat(format, 2, 5, 2);
    EXPECT_EQ(format.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(format.nChannels, 6);
    EXPECT_EQ(format.nSamplesPerSec, 12345u);
    EXPECT_EQ(format.wBitsPerSample, 24);
    // 6 channels * 24 bits / 8 = 18 bytes, from the fields that were kept.
    EXPECT_EQ(format.nBlockAlign, 18);
    EXPECT_EQ(format.nAvgBytesPerSec, 18u * 12345u);
    EXPECT_EQ(format.cbSize, 0);
}

TEST(MakeStandardPCMFormat, LeavesTheRecordAloneForNoStandardFormat) {
    const WAVEFORMATEX original{0x55, 6, 12345, 7, 3, 24, 22};
    // 0 and 21 lie on either side of the 20 standard formats. 128 is there because the ordinal is
    // taken modulo 128 and so comes back to 0.
    for (const int ordinal : {0, 21, 127, 128}) {
        // A fresh copy for each ordinal; comparing the whole record afterwards shows a change in
        // any field, also in the block size and byte rate that do not fit the rest.
        WAVEFORMATEX format = original;
        MakeStandardPCMFormat(format, static_cast<TPCMFormat>(ordinal));
        EXPECT_EQ(std::memcmp(&format, &original, sizeof format), 0) << ordinal;
    }
}

TEST(MakeStandardPCMFormat, TakesTheOrdinalModulo128) {
    WAVEFORMATEX format{};
    // 128 more than a valid ordinal selects the same format. The record starts zeroed, so the
    // values checked can only come from this call.
    MakeStandardPCMFormat(format, static_cast<TPCMFormat>(128 + Stereo16bit44100Hz));
    EXPECT_EQ(format.nChannels, 2);
    EXPECT_EQ(format.nSamplesPerSec, 44100u);
    EXPECT_EQ(format.wBitsPerSample, 16);
}

} // namespace
} // namespace vidmora
