// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/avi/avi_chunk_list.h"
#include "platform/avi/avi_file.h"

#include <cstdint>
#include <vector>

namespace vidmora {

// What reading a stream takes from its file: the stream's header (its length counted from
// the chunks), its format and where its chunks lie.
struct TAviSource {
    TAviStreamInfo Info;
    std::vector<std::uint8_t> Format;
    TAviChunkList Chunks{0};
};

} // namespace vidmora
