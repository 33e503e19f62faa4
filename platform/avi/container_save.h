#pragma once

#include "platform/avi/avi_errors.h"
#include "platform/avi/avi_read_stream.h"
#include "platform/avi/interleaved_walk.h"
#include "platform/avi/media_container.h"

#include <string>
#include <system_error>
#include <vector>

namespace vidmora {

// Writes Streams (a video stream and sound, either may be missing) into the new Matroska or
// MP4 file FileName with FFmpeg's muxer, interleaved by time as SaveAvi interleaves them. The
// video's packets go in as recorded, empty frames left out; PCM sound goes into Matroska as it
// is and into MP4 as AAC. An MP4 file gets its index at its front. Progress, the results and
// WriteError are those of SaveAvi, but that AVIERR_UNSUPPORTED tells a codec the container
// cannot hold; after a failure the file is not readable.
TAviResult SaveContainer(const std::string& fileName, TContainer container,
                         const TSaveProgress& progress, const std::vector<TAviReadStream*>& streams,
                         std::error_code* writeError = nullptr);

} // namespace vidmora
