// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/core/stream.h"

#include <algorithm>
#include <vector>

namespace vidmora {

class TCustomWaveStorage;

// Told when a storage it watches is destroyed.
class TWaveStorageWatcher {
public:
    virtual void StorageDestroyed(TCustomWaveStorage* storage) = 0;

protected:
    ~TWaveStorageWatcher() = default;
};

// A container of waves that hands out the stream of each by index; the audio recorder
// records into the stream of the wave it is given.
class TCustomWaveStorage {
public:
    virtual ~TCustomWaveStorage() {
        for (TWaveStorageWatcher* watcher : std::vector(FWatchers))
            watcher->StorageDestroyed(this);
    }

    virtual TStream* WaveStream(int index) = 0;

    void FreeNotification(TWaveStorageWatcher* watcher) { FWatchers.push_back(watcher); }
    void RemoveFreeNotification(TWaveStorageWatcher* watcher) { std::erase(FWatchers, watcher); }

private:
    std::vector<TWaveStorageWatcher*> FWatchers;
};

} // namespace vidmora
