// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/avi/avi_source.h"
#include "platform/avi/riff_reader.h"

namespace vidmora {

// The PCM sound of the RIFF 'WAVE' Wave as an audio stream of blocks: the 'fmt ' chunk (a
// WAVEFORMATEX, or a WAVEFORMATEXTENSIBLE carrying PCM) is its format and the 'data' chunk its
// one chunk. EAviReadError with AVIERR_UNSUPPORTED for sound other than PCM.
TAviSource ReadWaveSource(TRiffReader& riff, const TRiffChunk& wave);

} // namespace vidmora
