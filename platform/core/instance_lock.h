// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace vidmora {

// The lock name of a program: the file-name part of its path, upper-cased (ASCII letters
// a to z only), so that copies of one program in different folders share one lock.
std::string InstanceLockName(const std::string& executablePath);

// Where the lock files of this user live: $XDG_RUNTIME_DIR, or without it a folder of this
// user's alone (0700, not a link) in TemporaryFolder: vidmora-locks-<uid>, or when another
// user has taken that name the first free or own one of vidmora-locks-<uid>.1, .2, ...
std::string InstanceLockFolder(const std::string& temporaryFolder = "/tmp");

// A per-user lock file (flock) that tells whether a live process of the same program holds
// it. It is held until this object or the process ends, however the process ends.
class TInstanceLock {
public:
    explicit TInstanceLock(const std::string& name,
                           const std::string& folder = InstanceLockFolder());
    ~TInstanceLock();
    TInstanceLock(const TInstanceLock&) = delete;
    TInstanceLock& operator=(const TInstanceLock&) = delete;

    // False only when another live process holds the lock. A lock file that cannot be made
    // lets the program run as if it were the only one.
    bool Acquired() const { return FAcquired; }

private:
    int FFile = -1;
    bool FAcquired = true;
};

} // namespace vidmora
