// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/avi/avi_file.h"
#include "platform/avi/bitmap_info_header.h"
#include "platform/avi/compressed_stream.h"

#include <string>

namespace vidmora {

class TVideoCodec;

// The codec a run falls back on when the user agrees: it takes every frame size and depth.
inline constexpr std::uint32_t DefaultCodecHandler = MakeFourCC('M', 'S', 'V', 'C');
inline constexpr const char* DefaultCodecName = "MS Video Codec";

// What a run asks before it falls back on the default codec.
inline const std::string QuestionA = "Error: This compressor cann`t work if the dimensions is "
                                     "adjusted slightly\r\nUse default compressor?";
inline const std::string QuestionB =
    "Error: Not recording AVI file using current compressor.\r\nUse default compressor?";
inline const std::string QuestionC = "You no selected compressor, use default compressor?";

// A frame dimension (width or height) made a multiple of Step: rounded up, or down when that
// passes Bound. RoundedUp receives the value rounded up.
int AdjustedDimension(int value, int step, int bound, int& roundedUp);

// A run whose codec refuses the frame tries sizes that are multiples of 2, 4 and so on up to
// this step.
inline constexpr int LargestSizeStep = 8;

// Whether a run can record Frame with Codec: at its size, or at a size a run grows the area to
// for the codec (an odd area grows by a pixel for the codecs of even sizes).
bool CodecTakesFrameOrGrown(const TVideoCodec& codec, const BITMAPINFOHEADER& frame);

// How a run's video is compressed with Handler (0: not at all): a key frame every
// KeyFramesEvery frames, at Quality; frames come every MsPerFrame milliseconds while recording
// (0 for a save), which bounds how long the codec may hold one back.
TAviCompressOptions RunCompressOptions(std::uint32_t handler, int keyFramesEvery, int quality,
                                       int msPerFrame);

} // namespace vidmora
