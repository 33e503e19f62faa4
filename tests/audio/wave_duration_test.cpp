// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/wave_duration.h"

#include "wave_samples.h"

#include <gtest/gtest.h>

namespace vidmora {
namespace {

// Checks the conversions between milliseconds and bytes in both directions, at the rounding edges
// and at the 32-bit limit.
TEST(WaveDuration, BufferSizesRoundUpAndByteCountsDownToWholeFrames) {
    struct TCase {
        TPCMFormat Format;
        std::uint32_t Milliseconds, BufferSize, ByteCount;
    };
    // In the second row 221 bytes go up to 222 for a buffer and down to 220 for a count, as a
    // frame has 2 bytes.
    const TCase cases[] = {
        {Stereo16bit44100Hz, 1000, 176400, 176400},
        {Mono16bit11025Hz, 10, 222, 220}, // 220.5 bytes round to 221
        {Mono8bit11025Hz, 10, 110, 110},  // 110.25 bytes
        {Stereo16bit22050Hz, 1, 88, 88},  // 88.2 bytes
        {Stereo16bit8000Hz, 0, 0, 0},
    };
    for (const TCase& c : cases) {
        const WAVEFORMATEX format = StandardFormat(c.Format);
        EXPECT_EQ(DurationToBufferSize(format, c.Milliseconds), c.BufferSize) << c.Format;
        EXPECT_EQ(DurationToByteCount(format, c.Milliseconds), c.ByteCount) << c.Format;
    }
}

TEST(WaveDuration, ByteCountsGiveMillisecondsRoundedToNearest) {
    const WAVEFORMATEX format = StandardFormat(Mono16bit8000Hz); // 16 bytes a millisecond
    EXPECT_EQ(ByteCountToDuration(format, 16000), 1000u);
    // 23 / 16 is 1.44 and gives 1; 24 / 16 is exactly 1.5 and goes up to 2.
    EXPECT_EQ(ByteCountToDuration(format, 23), 1u);
    EXPECT_EQ(ByteCountToDuration(format, 24), 2u);
    // Adding half a divisor in 32 bits would wrap around here.
    EXPECT_EQ(ByteCountToDuration(format, 0xFFFFFFFF), 268435456u);
    EXPECT_EQ(ByteCountToDuration(WAVEFORMATEX{}, 1000), 0u);
}

TEST(WaveDuration, ResultsBeyond32BitsSaturate) {
    const WAVEFORMATEX format = StandardFormat(Stereo16bit48000Hz);
    // The largest multiple of the 4-byte frame that fits. The buffer size cannot round up any
    // further and stops at the plain maximum.
    EXPECT_EQ(DurationToByteCount(format, 0xFFFFFFFF), 0xFFFFFFFCu);
    EXPECT_EQ(DurationToBufferSize(format, 0xFFFFFFFF), 0xFFFFFFFFu);
}

} // namespace
} // namespace vidmora
