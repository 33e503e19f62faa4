// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/avi/avi_file.h"

#include <memory>

namespace vidmora {

// A stream that writes to Plain (which must outlive it) on a thread of its own, so that a slow
// write into the file does not hold up the caller: Write and WriteHeld queue the sample and
// return, and wait only while a few samples are queued already. Samples go to Plain in the
// order they came. A sample given to Write is copied; WriteHeld keeps its owner instead, until
// the sample is in the file. WriteFrom and SetFormat write at once, after what is queued.
// A start before the end of the samples queued is refused at once (AVIERR_BADPARAM); a failure
// of Plain comes back from a later call or from Flush, and what is queued after it is let go.
std::unique_ptr<TAviStream> MakeQueuedStream(TAviStream& plain);

} // namespace vidmora
