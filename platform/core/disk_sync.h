// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace vidmora {

// Gets what files have written onto the disk (fdatasync) about once an interval, from a thread
// of its own, so that their writers never wait for the disk. A file registers its descriptor
// while it is open and unregisters it before it is closed.
class TDiskSyncer {
public:
    explicit TDiskSyncer(std::chrono::milliseconds interval = std::chrono::seconds(1));
    // Joins the thread; every descriptor must have been unregistered.
    ~TDiskSyncer();
    TDiskSyncer(const TDiskSyncer&) = delete;
    TDiskSyncer& operator=(const TDiskSyncer&) = delete;

    // The syncer of the process, which files use.
    static TDiskSyncer& Shared();

    void Register(int descriptor);
    // Returns once no sync of Descriptor is running nor will start, so that it may be closed.
    void Unregister(int descriptor);
    // While off, registered files are not synced: a way to measure what the syncing costs.
    void SetEnabled(bool enabled);
    // The syncs made so far, of all descriptors.
    long long Syncs() const;

private:
    void Run();

    const std::chrono::milliseconds FInterval;
    mutable std::mutex FLock;
    std::condition_variable FChanged;
    std::vector<int> FDescriptors;
    int FSyncing = -1; // the descriptor being synced without the lock
    long long FSyncs = 0;
    bool FEnabled = true;
    bool FStopping = false;
    std::thread FThread; // last: starts once the members above are made
};

} // namespace vidmora
