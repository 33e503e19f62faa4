// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/avi/avi_errors.h"
#include "platform/avi/avi_read_stream.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace vidmora {

// Told the percentage of a save done so far; an answer other than 0 stops the save.
using TSaveProgress = std::function<int(int percent)>;

// Writes Samples samples of stream Stream (an index into the walked streams) from sample
// Start on; returns 0 or the AVIERR_ of what failed.
using TSampleWrite =
    std::function<TAviResult(std::size_t stream, std::int64_t start, std::int64_t samples)>;

// Walks the samples of Streams in the order a save writes them: the first stream leads, a frame
// (or half a second of samples) at a time, and after each of its writes the later streams
// follow up to its time, in writes of at most half a second; what is left of each stream comes
// last. Progress, when set, hears every whole percentage from 0 to 100 as the samples of all
// streams are written. Returns 0, the first error of Write, or AVIERR_USERABORT when Progress
// asks to stop.
TAviResult WalkInterleaved(const std::vector<TAviReadStream*>& streams,
                           const TSaveProgress& progress, const TSampleWrite& write);

} // namespace vidmora
