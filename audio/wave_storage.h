#pragma once

#include "platform/core/stream.h"

namespace vidmora {

// A container of waves that hands out the stream of each by index; the audio recorder
// records into the stream of the wave it is given.
class TCustomWaveStorage {
public:
    virtual ~TCustomWaveStorage() = default;

    virtual TStream* WaveStream(int index) = 0;
};

} // namespace vidmora
