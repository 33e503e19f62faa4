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
// cannot be made or another process holds it.
int TakeLock(const std::filesystem::path& folder) {
    const std::string lockFile = (folder / LockFileName).string();
    const int handle = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (handle < 0 || flock(handle, LOCK_EX | LOCK_NB) == 0) return handle;
    const int reason = errno;
    ::close(handle);
    errno = reason;
    return -1;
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
    std::filesystem::create_directories(aside, error);
    if (error) return error.message();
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

TFolderLock::TFolderLock(const std::string& folder) : FHandle(TakeLock(folder)) {}

TFolderLock::~TFolderLock() {
    if (FHandle >= 0) ::close(FHandle);
}

} // namespace vidmora
