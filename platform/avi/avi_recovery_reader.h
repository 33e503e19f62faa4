// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/avi/avi_source.h"
#include "platform/avi/riff_reader.h"

namespace vidmora {

// The first video stream of an AVI file that may have been cut anywhere after its header
// list, without trusting a size of a RIFF or of a list or any index: its chunks are found by
// walking every 'movi' list in file order, each chunk one position; a torn last chunk and
// whatever follows bytes that are no chunk header are left out. Key frames are those Journal
// (the key-frame journal, or null) notes; a chunk it does not note is a key frame in
// uncompressed video and with codecs whose every frame is one. EAviReadError with
// AVIERR_BADFORMAT for a file whose header list is not whole, AVIERR_NODATA for one without
// video or without a single chunk of it.
TAviSource ReadRecoveredAviSource(TRiffReader& riff, TStream* journal);

} // namespace vidmora
