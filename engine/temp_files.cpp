// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/temp_files.h"

#include "engine/orvane.h"
#include "engine/recording_folder.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace vidmora {

namespace {

std::string PendingListFile(const std::string& folder) {
    return (folder.empty() ? RecordingsRoot() : folder + "/") + "pending-deletions";
}

// Only the files of the recorders' own temporary folders are ever removed from the list.
bool IsInRecordingsRoot(const std::string& fileName) {
    std::error_code error;
    // Both paths are resolved before they are compared, so a name that leaves the root through
    // ".." or a link does not pass. The slash at the end keeps a sibling out: "/a/rec/" is no
    // prefix of "/a/recent/x".
    const std::string root =
        std::filesystem::weakly_canonical(RecordingsRoot(), error).string() + "/";
    const std::string name = std::filesystem::weakly_canonical(fileName, error).string();
    return !error && name.size() > root.size() && name.compare(0, root.size(), root) == 0;
}

// The list holds each name once, each ended by a NUL byte, the one byte no file name has.
std::vector<std::string> ReadPendingList(const std::string& listFile) {
    std::vector<std::string> names;
    std::ifstream list(listFile, std::ios::binary);
    for (std::string name; std::getline(list, name, '\0');)
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    return names;
}

// An empty list is no file, so that nothing is left behind.
bool WritePendingList(const std::string& listFile, const std::vector<std::string>& names) {
    std::error_code error;
    // Removing a list that does not exist returns false without an error, which counts as success
    // here.
    if (names.empty()) return std::filesystem::remove(listFile, error) || !error;
    std::filesystem::create_directories(std::filesystem::path(listFile).parent_path(), error);
    std::ofstream list(listFile, std::ios::binary | std::ios::trunc);
    for (const std::string& name : names)
        list << name << '\0';
    // The flush brings a failed write, such as on a full disk, into the result.
    return static_cast<bool>(list.flush());
}

} // namespace

// Tells only of locks: a file that another program has open without one counts as free, and so
// does a file that cannot be opened.
bool IsFileInUse(const std::string& fileName) {
    const int handle = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (handle < 0) return false;
    // Tries for the lock without waiting; getting it shows that no one else holds one, and it is
    // given back at once.
    bool inUse = flock(handle, LOCK_EX | LOCK_NB) != 0;
    if (!inUse) {
        flock(handle, LOCK_UN);
        struct flock record {};
        record.l_type = F_WRLCK;
        record.l_whence = SEEK_SET;
        // F_GETLK takes no lock. It sets the type to F_UNLCK when a write lock on the whole file
        // (start and length are zero) would be granted, and otherwise describes the lock in the
        // way.
        inUse = fcntl(handle, F_GETLK, &record) == 0 && record.l_type != F_UNLCK;
    }
    ::close(handle);
    return inUse;
}

bool ScheduleDeletion(const std::string& fileName, const std::string& folder) {
    if (!IsInRecordingsRoot(fileName)) return false;
    const std::string listFile = PendingListFile(folder);
    // The list may be replayed from another working directory, so the name is stored as an
    // absolute one.
    const std::string name = std::filesystem::absolute(fileName).string();
    std::vector<std::string> names = ReadPendingList(listFile);
    // A name already listed is a success, so DeleteTempFile may ask again on each attempt.
    if (std::find(names.begin(), names.end(), name) != names.end()) return true;
    names.push_back(name);
    return WritePendingList(listFile, names);
}

void ReplayPendingDeletions(const std::string& folder) {
    const std::string listFile = PendingListFile(folder);
    const std::vector<std::string> names = ReadPendingList(listFile);
    if (names.empty()) return;
    std::vector<std::string> kept;
    for (const std::string& name : names) {
        // A listed name outside the root is dropped from the list and its file left alone.
        if (!IsInRecordingsRoot(name)) continue;
        std::error_code error;
        // Kept for the next replay are names in use or whose removal failed; a file that is
        // already gone drops out.
        if (IsFileInUse(name) ||
            (std::filesystem::exists(name, error) && !std::filesystem::remove(name, error)))
            kept.push_back(name);
    }
    WritePendingList(listFile, kept);
}

// True means that the file is gone or listed for later deletion. A file removed on the first
// attempt reports 2 percent, and the second attempt finds it gone and reports 100.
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
        // A false from the progress handler ends the attempts before this one touches the file; a
        // name that an earlier attempt listed stays listed.
        if (!report(2 * attempt, "Deleting Temp File")) {
            report(100, "");
            return false;
        }
        // The choice made before the loop holds for all attempts, so a file in use at the start is
        // only listed, even if it is released meanwhile.
        result = deleteNow ? std::filesystem::remove(fileName, error)
                           : ScheduleDeletion(fileName, FPendingDeletionFolder);
    }
    return result;
}

} // namespace vidmora
