// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/acm_convert.h"
#include "audio/pcm_buffer.h"
#include "audio/wave_duration.h"

#include "wave_samples.h"

#include <gtest/gtest.h>

namespace vidmora {
namespace {

// Checks AcmConvertData by its return value and by the bytes it leaves in the output buffer.
// Accepted conversions are measured by duration and peak level or compared sample by sample, while
// refused ones must return false and leave the buffer empty. The source samples come from the wave
// helpers or are written out by hand, and the tests share no state.
TEST(AcmConvertData, ResamplesAndMixesDown) {
    const WAVEFORMATEX source = StandardFormat(Stereo16bit44100Hz);
    const WAVEFORMATEX destination = StandardFormat(Mono8Bit8000Hz);
    const TBytes sine = Sine(source, 1.0, 440, 0.5);
    TBytes converted;
    ASSERT_TRUE(AcmConvertData(source, sine.data(), sine.size(), converted, destination));
    // One second at 8000 one-byte samples is 8000 bytes, so the 2 ms of tolerance leave the
    // resampler 16 bytes either way.
    EXPECT_NEAR(ByteCountToDuration(destination, static_cast<std::uint32_t>(converted.size())),
                1000, 2);
    EXPECT_NEAR(PeakLevelPercent(converted.data(), converted.size(), destination), 50, 2);
}

TEST(AcmConvertData, SampleSizesMapTheZeroLineAndFullScale) {
    const WAVEFORMATEX source = StandardFormat(Mono8Bit8000Hz);
    const TBytes samples{128, 192, 64, 0};
    TBytes converted;
    ASSERT_TRUE(AcmConvertData(source, samples.data(), samples.size(), converted,
                               StandardFormat(Mono16bit8000Hz)));
    // An unsigned byte b becomes (b - 128) * 256: 192 gives 64 * 256 = 16384, and 0 gives -128 *
    // 256 = -32768.
    EXPECT_EQ(Samples16(converted), (std::vector<std::int16_t>{0, 16384, -16384, -32768}));
}

TEST(AcmConvertData, RefusesFormatsItCannotConvert) {
    const WAVEFORMATEX pcm = StandardFormat(Stereo16bit22050Hz);
    const auto changed = [&](auto change) {
        WAVEFORMATEX format = pcm;
        change(format);
        return format;
    };
    struct TCase {
        const char* Name;
        WAVEFORMATEX Format;
    };
    const TCase cases[] = {
        {"MPEG Layer-3", changed([](WAVEFORMATEX& f) { f.wFormatTag = 85; })},
        {"24-bit PCM", changed([](WAVEFORMATEX& f) {
             // The block size follows as 2 channels * 3 bytes, so that the sample size alone is
             // the ground for refusal.
             f.wBitsPerSample = 24;
             f.nBlockAlign = 6;
         })},
        {"six channels", changed([](WAVEFORMATEX& f) {
             f.nChannels = 6;
             f.nBlockAlign = 12;
         })},
        {"block size not of the samples", changed([](WAVEFORMATEX& f) { f.nBlockAlign = 3; })},
        {"no rate", changed([](WAVEFORMATEX& f) { f.nSamplesPerSec = 0; })},
    };
    const TBytes samples = Sine(pcm, 0.1, 440, 0.5);
    for (const TCase& c : cases) {
        // Filled beforehand, so that the emptiness checked after both calls shows that a refusal
        // clears old output.
        TBytes converted{1, 2, 3};
        EXPECT_FALSE(AcmConvertData(c.Format, samples.data(), samples.size(), converted, pcm))
            << c.Name << " as source";
        EXPECT_FALSE(AcmConvertData(pcm, samples.data(), samples.size(), converted, c.Format))
            << c.Name << " as destination";
        EXPECT_TRUE(converted.empty()) << c.Name;
    }
}

} // namespace
} // namespace vidmora
