// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/avi/avi_source.h"
#include "platform/avi/riff_reader.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace vidmora {

// What a stream list ('strl') holds: the stream's header and name, its format and its OpenDML
// super index ('indx'), and the stream's number (the place of the list in the header list).
struct TAviStreamList {
    int Number = 0;
    TAviStreamInfo Info;
    std::vector<std::uint8_t> Format;
    std::optional<std::vector<std::uint8_t>> SuperIndex;
};

// The first stream list of the header list Headers ('hdrl') whose stream is of Type
// (streamtypeVIDEO, streamtypeAUDIO; 0 for any); none when there is none. EAviReadError with
// AVIERR_BADFORMAT for a list without header or format before it.
std::optional<TAviStreamList> FindStreamList(TRiffReader& riff, const TRiffChunk& headers,
                                             std::uint32_t type);

// The first stream of the RIFF 'AVI ' Avi: its header, format and name from its stream list;
// its chunks through its OpenDML index, else through 'idx1', else by walking the 'movi' lists.
// EAviReadError with AVIERR_NODATA when the file has no stream.
TAviSource ReadAviSource(TRiffReader& riff, const TRiffChunk& avi);

} // namespace vidmora
