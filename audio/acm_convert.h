// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/wave_format.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vidmora {

// Converts the whole of Source, in SourceFormat, into Destination in DestinationFormat:
// sample format, channel count and rate. Integer PCM of 8, 16 or 32 bits and 32-bit float
// are understood, mono or stereo; False for anything else or a failed conversion.
bool AcmConvertData(const WAVEFORMATEX& sourceFormat, const void* source, std::size_t sourceSize,
                    std::vector<std::uint8_t>& destination, const WAVEFORMATEX& destinationFormat);

} // namespace vidmora
