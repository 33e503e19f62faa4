// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/instance_lock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vidmora {

std::string InstanceLockName(const std::string& executablePath) {
    // Without a slash, find_last_of gives npos and npos + 1 wraps to 0, so the whole string is
    // kept.
    std::string name = executablePath.substr(executablePath.find_last_of('/') + 1);
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return name;
}

std::string InstanceLockFolder(const std::string& temporaryFolder) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) return runtime;
    // Anyone may make a folder of the name first: one that is not this user's alone (0700, not
    // a link) is passed by for the next name, which every copy of the program tries in turn.
    const std::string base = temporaryFolder + "/vidmora-locks-" + std::to_string(getuid());
    for (int number = 0; number < 100; ++number) {
        const std::string folder = number == 0 ? base : base + "." + std::to_string(number);
        const bool made = mkdir(folder.c_str(), 0700) == 0;
        struct stat status {};
        if (lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
            status.st_uid != getuid())
            continue;
        if (made)
            chmod(folder.c_str(), 0700); // whatever the umask
        else if ((status.st_mode & 07777) != 0700)
            continue;
        return folder;
    }
    return base;
}

TInstanceLock::TInstanceLock(const std::string& name, const std::string& folder) {
    // Close-on-exec: a player started from the program must not keep the lock alive.
    FFile = open((folder + "/" + name + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (FFile < 0) return;
    // Only EWOULDBLOCK means another holder; any other flock failure leaves FAcquired true.
    if (flock(FFile, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) FAcquired = false;
}

TInstanceLock::~TInstanceLock() {
    if (FFile >= 0) close(FFile);
}

} // namespace vidmora
