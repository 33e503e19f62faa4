// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <string>

namespace vidmora {

// What CombineWaveFiles writes: both sources summed into one sound, or the second alone, set
// in the first one's time.
enum class TWaveCombination { Mixed, SecondAligned };

// Writes into the new WAV file Destination a sound of First's format and length that holds
// Second's sound SecondLater after First's start (silence where Second has none), plus First's
// sound when Mixed: sample N is Second's sample N - SecondLater x rate (+ First's sample N). Sums
// are held at the format's limits, so that loud sources clip no more than they must and quiet ones
// keep their level. First and Second are PCM WAV files of one format of 8 or 16 bits (two sources
// recorded in the same format); a negative SecondLater says that Second started first. False, with
// Problem, when it cannot; Destination is then gone.
bool CombineWaveFiles(const std::string& first, const std::string& second,
                      std::chrono::microseconds secondLater, TWaveCombination combination,
                      const std::string& destination, std::string& problem);

} // namespace vidmora
