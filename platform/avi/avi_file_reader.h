#pragma once

#include "platform/avi/avi_source.h"
#include "platform/avi/riff_reader.h"

namespace vidmora {

// The first stream of the RIFF 'AVI ' Avi: its header, format and name from its stream list;
// its chunks through its OpenDML index, else through 'idx1', else by walking the 'movi' lists.
// EAviReadError with AVIERR_NODATA when the file has no stream.
TAviSource ReadAviSource(TRiffReader& riff, const TRiffChunk& avi);

} // namespace vidmora
