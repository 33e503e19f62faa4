// SPDX-License-Identifier: GPL-3.0-or-later
// The speed a recording plays at, as the window and the command line say it, and the rates
// with which sound may be recorded.
#include "engine/playback_speed.h"

#include <gtest/gtest.h>

using namespace vidmora;

TEST(PlaybackSpeed, NamesTheSpeedOfEveryPairOfRates) {
    struct Case {
        int msPerFrame, fps;
        double speed;
        const char* text;
    };
    const Case cases[] = {
        {33, 30, 1.0, ""}, // 1000 div 30
        {20, 50, 1.0, ""},
        {1000, 1, 1.0, ""},
        {1000, 30, 30.0, "plays 30x faster: a time-lapse"},
        {100, 25, 2.5, "plays 2.5x faster: a time-lapse"},
        {20, 30, 0.6, "plays 1.7x slower: slow motion"},
        {10, 50, 0.5, "plays 2x slower: slow motion"},
        {34, 30, 1.02, "plays 1.02x faster: a time-lapse"}, // one millisecond off drifts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.msPerFrame << " ms at " << c.fps << " fps");
        EXPECT_NEAR(PlaybackSpeed(c.msPerFrame, c.fps), c.speed, 1e-9);
        EXPECT_EQ(PlaybackSpeedText(c.msPerFrame, c.fps), c.text);
        EXPECT_EQ(SoundTimingProblem(c.msPerFrame, c.fps).empty(), c.speed == 1.0);
    }
}

TEST(PlaybackSpeed, TheRefusalSaysWhichIntervalPlaysInRealTime) {
    const std::string problem = SoundTimingProblem(1000, 30);
    EXPECT_NE(problem.find("plays 30x faster"), std::string::npos) << problem;
    EXPECT_NE(problem.find("every 33 ms"), std::string::npos) << problem;
}
