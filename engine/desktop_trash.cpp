// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/desktop_trash.h"

#include "platform/core/safe_files.h"

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vidmora {

namespace {

// Folder, opened, when it is a folder of this user's own, not a link, and with Private one
// that nobody else may enter (0700); made so when it is missing.
TFileHandle OwnFolder(int parent, const std::string& name, bool isPrivate) {
    ::mkdirat(parent, name.c_str(), 0700);
    TFileHandle folder(
        ::openat(parent, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (!folder.Valid() || ::fstat(folder.Get(), &status) != 0 || status.st_uid != ::geteuid() ||
        (isPrivate && (status.st_mode & 07777) != 0700))
        return {};
    return folder;
}

// The trash folder of File's file system that the freedesktop.org rules allow: $topdir/.Trash
// when it is a sticky folder, not a link, with this user's folder in it, else
// $topdir/.Trash-$uid when it is a folder of this user's, 0700, not a link. TopDir is the
// mount point; invalid when neither may be used.
TFileHandle TopDirTrash(const std::filesystem::path& topDir) {
    const TFileHandle top(::open(topDir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!top.Valid()) return {};
    const std::string uid = std::to_string(::geteuid());
    struct stat shared {};
    if (::fstatat(top.Get(), ".Trash", &shared, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX)) {
        const TFileHandle sharedTrash(
            ::openat(top.Get(), ".Trash", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (sharedTrash.Valid())
            if (TFileHandle own = OwnFolder(sharedTrash.Get(), uid, true); own.Valid()) return own;
    }
    return OwnFolder(top.Get(), ".Trash-" + uid, true);
}

// The mount point of the file system that holds Path's folder.
std::filesystem::path MountPointOf(const std::filesystem::path& folder, dev_t device) {
    std::filesystem::path top = folder;
    while (top.has_parent_path() && top.parent_path() != top) {
        struct stat parent {};
        if (::stat(top.parent_path().c_str(), &parent) != 0 || parent.st_dev != device) break;
        top = top.parent_path();
    }
    return top;
}

// Copies the regular file Source (open) into the new file Name of Folder. False, with the
// partial copy removed, when it cannot.
bool CopyInto(int source, int folder, const std::string& name) {
    TFileHandle copy(
        ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!copy.Valid()) return false;
    struct stat status {};
    bool copied = ::fstat(source, &status) == 0;
    for (off_t offset = 0; copied && offset < status.st_size;) {
        const ssize_t sent = ::sendfile(copy.Get(), source, &offset,
                                        static_cast<std::size_t>(status.st_size - offset));
        copied = sent > 0;
    }
    if (copied && ::fchmod(copy.Get(), status.st_mode & 07777) == 0 && ::fsync(copy.Get()) == 0)
        return true;
    ::unlinkat(folder, name.c_str(), 0);
    return false;
}

// Moves File into Trash (copied when Copy, as across file systems), with the note that says it
// came from NotedPath; false with errno the reason.
bool PutIntoTrash(int trash, const std::string& file, const std::string& notedPath, bool copy,
                  std::string& pathInTrash, const std::string& trashPath) {
    const TFileHandle files = OwnFolder(trash, "files", false);
    const TFileHandle info = OwnFolder(trash, "info", false);
    if (!files.Valid() || !info.Valid()) {
        errno = EACCES;
        return false;
    }
    const std::filesystem::path path(file);
    const std::string stem = path.stem().string(), extension = path.extension().string();
    const QByteArray note =
        "[Trash Info]\nPath=" + QByteArray::fromStdString(notedPath).toPercentEncoding("/") +
        "\nDeletionDate=" + QDateTime::currentDateTime().toString(Qt::ISODate).left(19).toUtf8() +
        "\n";
    for (int number = 1; number < 1000; ++number) {
        const std::string name = number == 1
                                     ? path.filename().string()
                                     : stem + " (" + std::to_string(number) + ")" + extension;
        const std::string noteName = name + ".trashinfo";
        // The note, made exclusively, holds the name for this file.
        TFileHandle noteFile(::openat(info.Get(), noteName.c_str(),
                                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!noteFile.Valid()) {
            if (errno == EEXIST) continue;
            return false;
        }
        bool moved = ::write(noteFile.Get(), note.constData(),
                             static_cast<std::size_t>(note.size())) == note.size();
        if (moved && copy) {
            const TFileHandle source(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
            moved = source.Valid() && CopyInto(source.Get(), files.Get(), name);
            if (moved) ::unlink(file.c_str());
        } else if (moved) {
            moved = ::renameat2(AT_FDCWD, file.c_str(), files.Get(), name.c_str(),
                                RENAME_NOREPLACE) == 0;
        }
        if (!moved && errno == EEXIST) { // a file of that name without its note
            ::unlinkat(info.Get(), noteName.c_str(), 0);
            continue;
        }
        if (!moved) {
            const int reason = errno;
            ::unlinkat(info.Get(), noteName.c_str(), 0);
            errno = reason;
            return false;
        }
        pathInTrash = trashPath + "/files/" + name;
        return true;
    }
    errno = EEXIST;
    return false;
}

} // namespace

bool MoveToDesktopTrash(const std::string& file, std::string& pathInTrash, std::string& problem) {
    const std::string dataHome =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString();
    const std::filesystem::path absolute = std::filesystem::absolute(file);
    struct stat moved {};
    if (::lstat(absolute.c_str(), &moved) != 0 || !S_ISREG(moved.st_mode)) {
        problem = absolute.string() + ": it is not a regular file";
        return false;
    }
    // On the file system of the user's data folder: its trash.
    QDir().mkpath(QString::fromStdString(dataHome));
    const TFileHandle data(::open(dataHome.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat dataStatus {};
    const bool homeTrashThere = data.Valid() && ::fstat(data.Get(), &dataStatus) == 0;
    const bool elsewhere = homeTrashThere && dataStatus.st_dev != moved.st_dev;
    if (elsewhere) {
        // Elsewhere, the trash of the file's own file system, when the rules allow one.
        const std::filesystem::path top = MountPointOf(absolute.parent_path(), moved.st_dev);
        const TFileHandle trash = TopDirTrash(top);
        if (trash.Valid() &&
            PutIntoTrash(trash.Get(), absolute.string(),
                         std::filesystem::relative(absolute, top).string(), false, pathInTrash,
                         std::filesystem::read_symlink(DescriptorPath(trash.Get())).string()))
            return true;
    }
    // Else the home trash, copied into across file systems.
    const TFileHandle homeTrash =
        homeTrashThere ? OwnFolder(data.Get(), "Trash", false) : TFileHandle();
    if (homeTrash.Valid() && PutIntoTrash(homeTrash.Get(), absolute.string(), absolute.string(),
                                          elsewhere, pathInTrash, dataHome + "/Trash"))
        return true;
    problem = "no trash folder can be made in " + dataHome;
    return false;
}

} // namespace vidmora
