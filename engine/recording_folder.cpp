// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/recording_folder.h"

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vidmora {

namespace {

// A name no other recorder of this or another process takes.
std::string NewFolderName() {
    static std::atomic<int> made{0};
    return "Marrowby_" +
           QDateTime::currentDateTime()
               .toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss-zzz"))
               .toStdString() +
           "_" + std::to_string(getpid()) + "_" + std::to_string(made++);
}

// The descriptor of Folder's lock file with the lock held, or -1 (errno says why) when it
// cannot be made or another process holds it. A lock file that is a link or not a regular
// file is not the recorder's (ELOOP, EINVAL): nothing is made through it.
int TakeLock(const std::filesystem::path& folder) {
    const std::string lockFile = (folder / LockFileName).string();
    const int handle =
        ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (handle < 0) return -1;
    struct stat status {};
    if (::fstat(handle, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(handle);
        errno = EINVAL;
        return -1;
    }
    if (flock(handle, LOCK_EX | LOCK_NB) == 0) return handle;
    const int reason = errno;
    ::close(handle);
    errno = reason;
    return -1;
}

// Makes Folder and its missing parents for this user alone (0700 whatever the umask); an
// existing Folder must be the user's own folder, not a link, and is made 0700. Empty when it
// is ready, else why not.
std::string MakePrivateFolder(const std::filesystem::path& folder) {
    std::error_code error;
    if (folder.has_parent_path() && folder.parent_path() != folder &&
        !std::filesystem::exists(folder.parent_path(), error)) {
        const std::string problem = MakePrivateFolder(folder.parent_path());
        if (!problem.empty()) return problem;
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return folder.string() + ": " + std::strerror(errno);
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0) return folder.string() + ": " + std::strerror(errno);
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
        return folder.string() + ": it is not a folder of this user's own";
    if ((status.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0)
        return folder.string() + ": " + std::strerror(errno);
    return "";
}

} // namespace

std::string RecordingsRoot() {
    QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty()) cache = QDir::homePath() + QStringLiteral("/.cache");
    return cache.toStdString() + "/vidmora/";
}

TRecordingFolder::TRecordingFolder(const std::string& root) : FPath(root + NewFolderName() + "/") {}

TRecordingFolder::~TRecordingFolder() {
    if (FLock < 0) return;
    std::error_code error;
    std::filesystem::remove(FPath + LockFileName, error);
    ::close(FLock);
    std::filesystem::remove(FPath, error); // only when empty
}

std::string TRecordingFolder::Prepare() {
    if (FLock >= 0) return "";
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(FPath).parent_path();
    // Made under a hidden name, which the recovery of other processes passes by, and shown
    // only with its lock held.
    // Appended, not "." + name, which GCC 12 takes for an overlapping copy (-Wrestrict).
    const std::filesystem::path aside =
        folder.parent_path() / std::string(".").append(folder.filename().string());
    std::string problem = MakePrivateFolder(folder.parent_path());
    if (problem.empty()) problem = MakePrivateFolder(aside);
    if (!problem.empty()) return problem;
    const int handle = TakeLock(aside);
    if (handle < 0) return std::strerror(errno);
    std::filesystem::rename(aside, folder, error);
    if (error) {
        ::close(handle);
        return error.message();
    }
    FLock = handle;
    return "";
}

TFolderLock::TFolderLock(const std::string& folder) : FHandle(TakeLock(folder)) {
    if (FHandle < 0 && errno != EWOULDBLOCK)
        FProblem = folder + LockFileName + ": " +
                   (errno == ELOOP    ? "it is a link"
                    : errno == EINVAL ? "it is not a regular file"
                                      : std::strerror(errno));
}

TFolderLock::~TFolderLock() {
    if (FHandle >= 0) ::close(FHandle);
}

} // namespace vidmora
