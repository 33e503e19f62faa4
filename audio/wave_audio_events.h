// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/wave_format.h"

#include <functional>

namespace vidmora {

// The audio components that raise these events: the wave devices and the audio recorder.
class TWaveAudioIO;

using TWaveAudioEvent = std::function<void(TWaveAudioIO* sender)>;
// The handler stores a format record in WaveFormat and sets FreeIt when the component is to
// free that record after use.
using TWaveAudioGetFormatEvent =
    std::function<void(TWaveAudioIO* sender, PWaveFormatEx& waveFormat, bool& freeIt)>;
// Level: the peak level of the latest buffer, 0..100.
using TWaveAudioLevelEvent = std::function<void(TWaveAudioIO* sender, int level)>;

} // namespace vidmora
