// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/avi/icm.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace vidmora {

class TVideoCodec;

// The installed compressors that accept the frames recorded now, as the public compressor
// list shows them: a table of ICINFO entries and their descriptions, in enumeration order.
// Made and read on the user interface's thread; a recording reads one entry when it starts.
class TCompressorCatalog {
public:
    // Lists the compressors that accept Sample (null: none does).
    void Rebuild(const BITMAPINFOHEADER* sample);
    int Count() const { return FCount; }
    const ICINFO& Entry(int index) const { return FTable[static_cast<std::size_t>(index)]; }
    const std::vector<std::string>& Descriptions() const { return FDescriptions; }
    // The table index of the compressor with FourCC; -1 when it is not listed.
    int Find(std::uint32_t fourCC) const;
    // The codec of an entry; null for an index past the table.
    std::shared_ptr<TVideoCodec> Codec(int index) const;

private:
    std::array<ICINFO, 101> FTable{};
    int FCount = 0;
    std::vector<std::string> FDescriptions;
};

} // namespace vidmora
