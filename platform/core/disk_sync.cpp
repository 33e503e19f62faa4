// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/disk_sync.h"

#include <algorithm>
#include <unistd.h>

namespace vidmora {

// One thread syncs the registered descriptors in rounds, with FLock guarding the shared state and
// FChanged carrying the wake-ups in both directions. The lock is released around fdatasync, so
// Register and SetEnabled do not wait for the disk. FSyncing names the descriptor in work
// meanwhile, and Unregister waits on it. A descriptor closed while still registered could have its
// number reused, and the thread would then sync an unrelated file.
TDiskSyncer::TDiskSyncer(std::chrono::milliseconds interval)
    : FInterval(interval), FThread([this] { Run(); }) {}

TDiskSyncer::~TDiskSyncer() {
    {
        std::lock_guard guard(FLock);
        FStopping = true;
    }
    FChanged.notify_all();
    FThread.join();
}

TDiskSyncer& TDiskSyncer::Shared() {
    static TDiskSyncer syncer;
    return syncer;
}

void TDiskSyncer::Register(int descriptor) {
    {
        std::lock_guard guard(FLock);
        FDescriptors.push_back(descriptor);
    }
    FChanged.notify_all();
}

void TDiskSyncer::Unregister(int descriptor) {
    std::unique_lock lock(FLock);
    // Erased before the wait, so that the round in progress passes it over; a descriptor
    // registered twice loses both entries.
    std::erase(FDescriptors, descriptor);
    FChanged.wait(lock, [&] { return FSyncing != descriptor; });
}

void TDiskSyncer::SetEnabled(bool enabled) {
    {
        std::lock_guard guard(FLock);
        FEnabled = enabled;
    }
    FChanged.notify_all();
}

long long TDiskSyncer::Syncs() const {
    std::lock_guard guard(FLock);
    return FSyncs;
}

void TDiskSyncer::Run() {
    std::unique_lock lock(FLock);
    for (;;) {
        // Asleep while there is nothing to sync.
        FChanged.wait(lock, [this] { return FStopping || (FEnabled && !FDescriptors.empty()); });
        // Only stopping cuts the interval short; a new registration does not. On stopping the
        // thread returns without a last sync.
        if (FChanged.wait_for(lock, FInterval, [this] { return FStopping; })) return;
        if (!FEnabled) continue;
        // Each in turn; one unregistered meanwhile is passed over.
        const std::vector<int> descriptors = FDescriptors;
        // A copy is walked because Register and Unregister may change FDescriptors while the lock
        // is released below.
        for (const int descriptor : descriptors) {
            if (std::find(FDescriptors.begin(), FDescriptors.end(), descriptor) ==
                FDescriptors.end())
                continue;
            FSyncing = descriptor;
            lock.unlock();
            // A failure here shows in the writes that follow (a full disk, a lost device).
            ::fdatasync(descriptor);
            lock.lock();
            FSyncing = -1;
            ++FSyncs;
            // Wakes an Unregister that waits for this descriptor.
            FChanged.notify_all();
        }
    }
}

} // namespace vidmora
