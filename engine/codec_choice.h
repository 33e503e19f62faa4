#pragma once

#include <string>

namespace vidmora {

// What a run asks before it falls back on the default codec.
inline const std::string QuestionA = "Error: This compressor cann`t work if the dimensions is "
                                     "adjusted slightly\r\nUse default compressor?";
inline const std::string QuestionB =
    "Error: Not recording AVI file using current compressor.\r\nUse default compressor?";
inline const std::string QuestionC = "You no selected compressor, use default compressor?";

// A frame dimension (width or height) made a multiple of Step: rounded up, or down when that
// passes Bound. RoundedUp receives the value rounded up.
int AdjustedDimension(int value, int step, int bound, int& roundedUp);

} // namespace vidmora
