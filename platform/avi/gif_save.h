// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/avi/avi_errors.h"
#include "platform/avi/avi_read_stream.h"
#include "platform/avi/interleaved_walk.h"

#include <string>
#include <system_error>

namespace vidmora {

// How a recording becomes a GIF: at most Fps pictures a second, Width pixels wide (0: the
// recording's width up to MostWidth), the height in proportion.
struct TGifSettings {
    static constexpr int MostWidth = 1280;
    int Fps = 15;
    int Width = 0;
};

// Writes the video of Video (any codec libavcodec decodes, or uncompressed frames) into the new
// GIF file FileName, with a palette made from the clip's own pictures (libavfilter's palettegen,
// then paletteuse): the pictures are read twice, once for the palette and once to write them.
// A picture lasts until the next one differs (a still screen is one long frame, not repeated
// frames); of pictures closer together than 1/Fps s, the last one of each such step is kept.
// Progress and the results are those of SaveAvi (0..50 % the palette, 50..100 % the file).
TAviResult SaveGif(const std::string& fileName, const TGifSettings& settings,
                   const TSaveProgress& progress, TAviReadStream& video,
                   std::error_code* writeError = nullptr);

} // namespace vidmora
