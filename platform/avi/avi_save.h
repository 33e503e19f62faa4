// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/avi/avi_errors.h"
#include "platform/avi/avi_read_stream.h"
#include "platform/avi/compressed_stream.h"
#include "platform/avi/interleaved_walk.h"

#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace vidmora {

// Writes Streams (the video first, then the sound) into the new AVI file FileName, the later
// streams interleaved with the first by time: after each frame, the sound up to the frame's
// end, in chunks of at most half a second. A stream whose Options entry is null or names no
// codec (fccHandler 0) is copied as it is, its empty frames included; otherwise it is
// compressed with that codec. Data is handed over where it lies in the source files, so that
// the kernel copies it from file to file where it can. Each stream keeps its header (name,
// rate, scale, quality) and, unless compressed, its format; a video stream's rcFrame says the
// size of its frames as written.
// Progress, when set, hears every whole percentage from 0 to 100 as the samples of all
// streams are written. Returns 0 or the AVIERR_ code of what failed: AVIERR_BADPARAM for no
// streams, a null stream or an Options of another count; AVIERR_FILEOPEN for a file that
// cannot be made; AVIERR_NOCOMPRESSOR for an unknown codec; AVIERR_USERABORT when Progress
// asks to stop; AVIERR_FILEREAD, AVIERR_FILEWRITE. After a failure the file holds what was
// written up to it, readable. WriteError, when given, receives the system's reason of a write
// into FileName that failed.
TAviResult SaveAvi(const std::string& fileName, const TSaveProgress& progress,
                   const std::vector<TAviReadStream*>& streams,
                   const std::vector<const TAviCompressOptions*>& options,
                   std::error_code* writeError = nullptr);

} // namespace vidmora
