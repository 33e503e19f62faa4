// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/wave_format_ex.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace vidmora {

// Copies at most 40 bytes into a zeroed record, so a short or unaligned one can be read, and
// returns a plain tag as it is. An extensible record must be complete and match the GUID from byte
// 2 on; its first two bytes, low one first, are the tag: 03 00 gives 3, WAVE_FORMAT_IEEE_FLOAT.
std::uint16_t SoundFormatTag(const void* format, std::size_t size) {
    WAVEFORMATEXTENSIBLE record{};
    std::memcpy(&record, format, std::min(size, sizeof record));
    if (record.Format.wFormatTag != WAVE_FORMAT_EXTENSIBLE) return record.Format.wFormatTag;
    // The KSDATAFORMAT_SUBTYPE_ GUIDs of the format tags are {tag-0000-0010-8000-00AA00389B71}.
    static constexpr std::uint8_t tagGuid[16] = {0,    0,    0,    0,    0x00, 0x00, 0x10, 0x00,
                                                 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    if (size < sizeof record ||
        !std::equal(std::begin(tagGuid) + 2, std::end(tagGuid), record.SubFormat + 2))
        return WAVE_FORMAT_EXTENSIBLE;
    return static_cast<std::uint16_t>(record.SubFormat[0] | record.SubFormat[1] << 8);
}

} // namespace vidmora
