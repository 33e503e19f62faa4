// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/avi/avi_chunk_list.h"
#include "platform/avi/riff_reader.h"

#include <cstdint>
#include <vector>

namespace vidmora {

// The ways to find the chunks of a stream of an AVI file. Entries that point outside the
// file or their list give EAviReadError with AVIERR_BADFORMAT.

// Whether Id names a data chunk of stream Number ('NNdb', 'NNdc', 'NNwb'), not one of its
// palette changes ('NNpc') or an index chunk of the old OpenDML naming ('NNix').
bool IsDataChunkOf(std::uint32_t id, int number);

// Through the 'idx1' chunk, whose offsets count from the type of the 'movi' list or, with
// some writers, from the start of the file. False when the index is empty or its first entry
// names no chunk at either place.
bool ReadIdx1(TRiffReader& riff, const TRiffChunk& idx1, const TRiffChunk& movi, int stream,
              TAviChunkList& chunks);

// Through an OpenDML super index (the 'indx' chunk of the stream's list) and the standard
// indexes ('ix##') it points to, which reach into every RIFF of the file. False when it points
// to none.
bool ReadOpenDmlIndex(TRiffReader& riff, const std::vector<std::uint8_t>& superIndex,
                      TAviChunkList& chunks);

// By walking the 'movi' lists of the RIFF 'AVI ' and of the OpenDML RIFFs 'AVIX' after it, for
// files without an index; every chunk counts as a key frame.
void WalkMoviLists(TRiffReader& riff, const TRiffChunk& avi, int stream, TAviChunkList& chunks);

} // namespace vidmora
