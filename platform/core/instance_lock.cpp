/*
 * Takes an exclusive flock on a file named after the executable, without waiting, and holds it
 * through the open descriptor until the destructor closes it.
 */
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

std::string InstanceLockFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) return runtime;
    const std::string folder = "/tmp/vidmora-locks-" + std::to_string(getuid());
    mkdir(folder.c_str(), 0700);
    return folder;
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
