// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/avi/avi_errors.h"
#include "platform/avi/avi_read_stream.h"
#include "platform/avi/interleaved_walk.h"
#include "platform/avi/media_container.h"

#include <string>
#include <system_error>
#include <vector>

namespace vidmora {

// Writes Streams (a video stream and sound, either may be missing) into the new Matroska, MP4
// or WebM file FileName with FFmpeg's muxer, interleaved by time as SaveAvi interleaves them.
// The video's packets go in as recorded, empty frames left out; PCM sound goes in as Sound:
// as it is, as AAC, or as Opus at 48000 Hz. MP4 and WebM files get their index at their front.
// Progress, the results and WriteError are those of SaveAvi, but that AVIERR_UNSUPPORTED tells
// a codec the container cannot hold; after a failure the file is not readable.
TAviResult SaveContainer(const std::string& fileName, TContainer container,
                         const TSaveProgress& progress, const std::vector<TAviReadStream*>& streams,
                         TSoundCodec sound, std::error_code* writeError = nullptr);

} // namespace vidmora
