// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/core/changed_rows.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <cstddef>
#include <cstdint>
#include <map>

struct AVFrame;
struct SwsContext;

namespace vidmora {

// Converts some rows of a frame into another pixel format the way one conversion of the whole
// frame does, without converting the rest. Rows are taken in blocks that start at multiples of
// sixteen (where chroma rows and swscale's dither pattern start over); each block is converted
// on its own together with the rows around it that its chroma filters reach.
class TRowBlockConverter {
public:
    TRowBlockConverter(int width, int height, AVPixelFormat source, AVPixelFormat target,
                       int flags);
    ~TRowBlockConverter();
    TRowBlockConverter(const TRowBlockConverter&) = delete;
    TRowBlockConverter& operator=(const TRowBlockConverter&) = delete;

    // Converts the blocks that hold Rows of the source frame (top row at TopRow, RowStep bytes
    // from one row to the next) into the same rows of Target. False when swscale failed.
    bool Convert(const std::uint8_t* topRow, std::ptrdiff_t rowStep, const TChangedRows& rows,
                 AVFrame& target);

private:
    SwsContext* ScalerFor(int height);

    const int FWidth, FHeight;
    const AVPixelFormat FSource, FTarget;
    const int FFlags;
    std::map<int, SwsContext*> FScalers; // by the height of the rows converted at once
    AVFrame* FScratch = nullptr;         // a block and its surrounding rows, converted
};

} // namespace vidmora
