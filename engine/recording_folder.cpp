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
    const std::filesystem::path aside = folder.parent_path() / ("." + folder.filename().string());
    std::filesystem::create_directories(aside, error);
    if (error) return error.message();
    const std::string lockFile = (aside / LockFileName).string();
    const int handle = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (handle < 0 || flock(handle, LOCK_EX | LOCK_NB) != 0) {
        const std::string reason = std::strerror(errno);
        if (handle >= 0) ::close(handle);
        return reason;
    }
    std::filesystem::rename(aside, folder, error);
    if (error) {
        ::close(handle);
        return error.message();
    }
    FLock = handle;
    return "";
}

TFolderLock::TFolderLock(const std::string& folder) {
    const std::string lockFile = folder + "/" + LockFileName;
    FHandle = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (FHandle >= 0 && flock(FHandle, LOCK_EX | LOCK_NB) != 0) {
        ::close(FHandle);
        FHandle = -1;
    }
}

TFolderLock::~TFolderLock() {
    if (FHandle >= 0) ::close(FHandle);
}

} // namespace vidmora
