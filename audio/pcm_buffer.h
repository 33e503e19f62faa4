// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/wave_format.h"

#include <cstddef>
#include <span>

namespace vidmora {

// Operations on buffers of 8-bit (unsigned) or 16-bit (signed little-endian) PCM samples.
// For any other format they refuse (False or -1) and leave the buffer alone. 16-bit loops
// stop at the last complete sample.

// The peak of the positive half-wave in percent of full scale, 0..100; 0 for an empty buffer.
int PeakLevelPercent(const void* buffer, std::size_t size, const WAVEFORMATEX& format);
// Reverses the order of the samples of the whole buffer (for stereo this swaps the channels).
bool ReversePCM(void* buffer, std::size_t size, const WAVEFORMATEX& format);
bool FillPCMSilence(void* buffer, std::size_t size, const WAVEFORMATEX& format);
// Every sample s becomes s + s × Percent / 100, clamped to the range of the format.
bool ScalePCMVolume(void* buffer, std::size_t size, const WAVEFORMATEX& format, int percent);

struct TPCMInput {
    const void* Data;
    std::size_t Size;
};
// Out's OutSize bytes become the mean of the inputs, sample by sample; an input that has
// ended counts as silence.
bool AveragePCMBuffers(std::span<const TPCMInput> inputs, const WAVEFORMATEX& format,
                       std::size_t outSize, void* out);

} // namespace vidmora
