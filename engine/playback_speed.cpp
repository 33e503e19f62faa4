// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/playback_speed.h"

#include <cmath>
#include <cstdio>

namespace vidmora {

// Compares the time between grabbed frames with the time each one is shown in playback, and words
// the result for the user. The real-time test divides in whole numbers and is asked first by the
// speed factor, so 33 ms at 30 fps counts as exactly 1.0 instead of 0.99. Both texts rely on that
// exact 1.0 when they return an empty string.
bool PlaysInRealTime(int msPerFrame, int playbackFps) {
    return playbackFps > 0 && msPerFrame == 1000 / playbackFps;
}

double PlaybackSpeed(int msPerFrame, int playbackFps) {
    // Zero or negative rates also give 1.0, so both texts stay empty for them.
    if (PlaysInRealTime(msPerFrame, playbackFps) || msPerFrame <= 0 || playbackFps <= 0) return 1.0;
    // 40 ms at 10 fps gives 0.4, which the text turns round into 2.5x slower.
    return msPerFrame * static_cast<double>(playbackFps) / 1000.0;
}

namespace {

// "30", "2.5", "1.02": one decimal where it shows and a second where one would read as 1,
// none for a whole number.
std::string Factor(double factor) {
    char text[32];
    const double tenths = std::round(factor * 10.0) / 10.0;
    // 34 ms at 30 fps is 1.02, which rounds to 1.0 in tenths; the second decimal keeps it from
    // reading as no change.
    if (tenths == 1.0)
        std::snprintf(text, sizeof text, "%.2f", factor);
    else if (tenths == std::floor(tenths))
        std::snprintf(text, sizeof text, "%.0f", tenths);
    else
        std::snprintf(text, sizeof text, "%.1f", tenths);
    return text;
}

} // namespace

std::string PlaybackSpeedText(int msPerFrame, int playbackFps) {
    const double speed = PlaybackSpeed(msPerFrame, playbackFps);
    if (speed == 1.0) return {};
    if (speed > 1.0) return "plays " + Factor(speed) + "x faster: a time-lapse";
    return "plays " + Factor(1.0 / speed) + "x slower: slow motion";
}

std::string SoundTimingProblem(int msPerFrame, int playbackFps) {
    if (PlaybackSpeed(msPerFrame, playbackFps) == 1.0) return {};
    const int realTimeInterval = playbackFps > 0 ? 1000 / playbackFps : 0;
    return "A recording with sound must play in real time, but a frame every " +
           std::to_string(msPerFrame) + " ms at " + std::to_string(playbackFps) + " fps " +
           PlaybackSpeedText(msPerFrame, playbackFps) + ". Record a frame every " +
           std::to_string(realTimeInterval) + " ms, or record without sound.";
}

} // namespace vidmora
