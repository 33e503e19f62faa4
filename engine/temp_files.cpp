#include "engine/temp_files.h"

#include "engine/orvane.h"

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace vidmora {

namespace {

std::string PendingListFile(const std::string& folder) {
    std::string place = folder;
    if (place.empty()) {
        place =
            QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation).toStdString();
        if (place.empty()) place = QDir::homePath().toStdString() + "/.local/share/vidmora";
    }
    QDir().mkpath(QString::fromStdString(place));
    return place + "/pending-deletions";
}

} // namespace

std::string MakeTempFolder() {
    QString path = QDir::tempPath();
    if (!path.endsWith('/')) path += '/';
    path += QStringLiteral("Marrowby_") +
            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss-zzz")) + '/';
    QDir().mkpath(path);
    return path.toStdString();
}

bool IsFileInUse(const std::string& fileName) {
    const int handle = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (handle < 0) return false;
    bool inUse = flock(handle, LOCK_EX | LOCK_NB) != 0;
    if (!inUse) {
        flock(handle, LOCK_UN);
        struct flock record {};
        record.l_type = F_WRLCK;
        record.l_whence = SEEK_SET;
        inUse = fcntl(handle, F_GETLK, &record) == 0 && record.l_type != F_UNLCK;
    }
    ::close(handle);
    return inUse;
}

bool ScheduleDeletion(const std::string& fileName, const std::string& folder) {
    const std::string listFile = PendingListFile(folder);
    const std::string name = std::filesystem::absolute(fileName).string();
    {
        std::ifstream list(listFile);
        for (std::string listed; std::getline(list, listed);)
            if (listed == name) return true;
    }
    std::ofstream list(listFile, std::ios::app);
    list << name << '\n';
    return static_cast<bool>(list.flush());
}

void ReplayPendingDeletions(const std::string& folder) {
    const std::string listFile = PendingListFile(folder);
    std::vector<std::string> kept;
    {
        std::ifstream list(listFile);
        for (std::string name; std::getline(list, name);) {
            if (name.empty()) continue;
            std::error_code error;
            if (IsFileInUse(name) ||
                (std::filesystem::exists(name, error) && !std::filesystem::remove(name, error)))
                kept.push_back(name);
        }
    }
    std::ofstream list(listFile, std::ios::trunc);
    for (const std::string& name : kept)
        list << name << '\n';
}

bool TOrvane::DeleteTempFile(const std::string& fileName) {
    const auto report = [this](int percent, const std::string& caption) {
        return RaiseProgress(OnDeleting, percent, caption);
    };
    std::error_code error;
    // A file another program holds is left to it and removed at the next start.
    const bool deleteNow = std::filesystem::exists(fileName, error) && !IsFileInUse(fileName);
    bool result = false;
    for (int attempt = 1; attempt <= 50; ++attempt) {
        if (!std::filesystem::exists(fileName, error)) {
            report(100, "");
            return true;
        }
        if (!report(2 * attempt, "Deleting Temp File")) {
            report(100, "");
            return false;
        }
        result = deleteNow ? std::filesystem::remove(fileName, error)
                           : ScheduleDeletion(fileName, FPendingDeletionFolder);
    }
    return result;
}

} // namespace vidmora
