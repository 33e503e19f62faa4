// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace vidmora {

// How a recording's picture plays against the time it took to record: a frame grabbed every
// MsPerFrame milliseconds and played at PlaybackFps a second.

// True for the pairs the capture loop places in real time: MsPerFrame = 1000 div PlaybackFps.
bool PlaysInRealTime(int msPerFrame, int playbackFps);

// How many times faster than real time the file plays (1 in real time, 0.5 at half speed).
double PlaybackSpeed(int msPerFrame, int playbackFps);

// Empty in real time; otherwise "plays 30x faster: a time-lapse" or
// "plays 2.5x slower: slow motion".
std::string PlaybackSpeedText(int msPerFrame, int playbackFps);

// Empty when a run with these rates may record sound; otherwise why not. Sound always plays
// in real time, so a picture that does not would drift away from it.
std::string SoundTimingProblem(int msPerFrame, int playbackFps);

} // namespace vidmora
