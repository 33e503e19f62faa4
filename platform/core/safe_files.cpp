// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/safe_files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vidmora {

// Reads files with checks made on the open descriptor, and writes new ones out of sight before
// they get their final name. CreatePrivateFile makes a file without a name, or with a hidden one
// where the file system requires it. Once it is filled through its handle, PlacePrivateFile
// renames it into place in one step, or RemovePrivateFile drops it. Failures come back as an
// invalid handle, an empty result or false, with the reason in the problem text or in errno. A
// TFileHandle owns its descriptor and closes it here.
TFileHandle::~TFileHandle() {
    if (FHandle >= 0) ::close(FHandle);
}

TFileHandle& TFileHandle::operator=(TFileHandle&& other) noexcept {
    // Without this test, assigning a handle to itself would close the descriptor and then keep its
    // dead number.
    if (this != &other) {
        if (FHandle >= 0) ::close(FHandle);
        FHandle = other.Release();
    }
    return *this;
}

int TFileHandle::Release() {
    const int handle = FHandle;
    FHandle = -1;
    return handle;
}

namespace {

std::string Quoted(const std::string& file) {
    return "\"" + file + "\"";
}

// An inode number is unique within one device only, so both are compared.
bool SameFile(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Eight letters or digits nobody can guess.
std::string RandomPart() {
    static constexpr char Letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[8];
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
        for (unsigned char& byte : bytes)
            byte = static_cast<unsigned char>(std::rand());
    std::string part;
    // sizeof counts the literal's closing zero, so one is taken off to leave 62 characters; byte
    // 62 gives "a" again.
    for (const unsigned char byte : bytes)
        part += Letters[byte % (sizeof Letters - 1)];
    return part;
}

// The stem "a.mp4" gives ".a.mp4.", eight random characters and ".partial".
std::string HiddenName(const std::string& stem) {
    // Appended, not "." + stem, which GCC 12 takes for an overlapping copy (-Wrestrict).
    return std::string(".").append(stem).append(".").append(RandomPart()).append(".partial");
}

} // namespace

TFileHandle OpenOwnFile(const std::string& file, int flags, std::int64_t mostBytes,
                        std::string& problem) {
    // Not blocking: a pipe would wait for a writer at the open.
    TFileHandle handle(
        ::open(file.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!handle.Valid()) {
        // With O_NOFOLLOW, a link as the last part of the path fails with ELOOP.
        problem = Quoted(file) + ": " + (errno == ELOOP ? "it is a link" : std::strerror(errno));
        return {};
    }
    // Asked of the descriptor, not the name, so the answer concerns the very file that was opened
    // even if the name is replaced meanwhile.
    struct stat status {};
    if (::fstat(handle.Get(), &status) != 0) {
        problem = Quoted(file) + ": " + std::strerror(errno);
        return {};
    }
    if (!S_ISREG(status.st_mode)) {
        problem = Quoted(file) + ": it is not a regular file";
        return {};
    }
    // A negative limit means no limit; a file of exactly the limit is accepted.
    if (mostBytes >= 0 && status.st_size > mostBytes) {
        problem = Quoted(file) + ": it is larger than " + std::to_string(mostBytes) + " bytes";
        return {};
    }
    ::fcntl(handle.Get(), F_SETFL, ::fcntl(handle.Get(), F_GETFL) & ~O_NONBLOCK);
    return handle;
}

std::optional<std::string> ReadOwnFile(const std::string& file, std::int64_t mostBytes,
                                       std::string& problem) {
    const TFileHandle handle = OpenOwnFile(file, O_RDONLY, mostBytes, problem);
    if (!handle.Valid()) return std::nullopt;
    std::string contents;
    char block[65536];
    for (;;) {
        const ssize_t got = ::read(handle.Get(), block, sizeof block);
        // A signal interrupted the read before any data came, so it is tried again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            problem = Quoted(file) + ": " + std::strerror(errno);
            return std::nullopt;
        }
        // The end of the file. An empty file gives an empty string, which differs from the nullopt
        // of a failure.
        if (got == 0) return contents;
        contents.append(block, static_cast<std::size_t>(got));
        // It may have grown since it was measured.
        if (mostBytes >= 0 && static_cast<std::int64_t>(contents.size()) > mostBytes) {
            problem = Quoted(file) + ": it is larger than " + std::to_string(mostBytes) + " bytes";
            return std::nullopt;
        }
    }
}

// Finds the path a write should really go to: the path itself when it is free or a regular file,
// and for a link the file behind it, so that a rename onto the result leaves the link standing. An
// empty result means failure, with the reason in Problem.
std::string WriteDestination(const std::string& path, std::string& problem) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        if (errno == ENOENT) return path;
        problem = std::strerror(errno);
        return "";
    }
    if (S_ISREG(status.st_mode)) return path;
    if (S_ISDIR(status.st_mode)) {
        problem = "it is a folder";
        return "";
    }
    if (!S_ISLNK(status.st_mode)) {
        problem = "it is not a regular file (a device or a pipe)";
        return "";
    }
    char real[PATH_MAX];
    if (!::realpath(path.c_str(), real)) {
        // Saved now, because the stat below may overwrite errno.
        const std::string reason = std::strerror(errno);
        // A link of /proc to a pipe or a socket names no file, but stat finds what it is.
        if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) &&
            !S_ISDIR(status.st_mode))
            problem = "it is a link to a device or a pipe";
        else
            problem = "it is a link to nothing (" + reason + ")";
        return "";
    }
    // The resolved path is examined afresh, since Status still describes the link.
    if (::stat(real, &status) != 0) {
        problem = std::strerror(errno);
        return "";
    }
    if (S_ISDIR(status.st_mode))
        problem = "it is a link to a folder";
    else if (!S_ISREG(status.st_mode))
        problem = "it is a link to a device or a pipe";
    else if (::access(real, W_OK) != 0)
        problem = "it is a link to a file you may not write";
    else
        return real;
    return "";
}

std::string DescriptorPath(int handle) {
    return "/proc/self/fd/" + std::to_string(handle);
}

bool IsDescriptorPath(const std::string& path) {
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    return path.rfind("/proc/self/fd/", 0) == 0;
}

TPrivateFile CreatePrivateFile(int folder, const std::string& stem) {
    TPrivateFile file;
    // The file has no name and vanishes with its last descriptor, so a crash leaves nothing
    // behind. O_EXCL is left out because it would forbid linking the file to a name later.
    file.Handle = TFileHandle(::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    // These three errors can mean that unnamed files are not supported. For others, such as a
    // missing permission, the invalid handle is returned with errno as it stands.
    if (file.Handle.Valid() || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return file;
    // A file system without unnamed files.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = HiddenName(stem);
        file.Handle = TFileHandle(::openat(
            folder, name.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_RDWR | O_CLOEXEC, 0600));
        if (file.Handle.Valid()) {
            file.Name = name;
            return file;
        }
        // A name already taken is worth another try with new random letters; other errors would
        // come back each time.
        if (errno != EEXIST) break;
    }
    return file;
}

namespace {

// Whether Name in Folder is still File's own name.
bool NamesFile(const TPrivateFile& file, int folder, const std::string& name) {
    struct stat named {
    }, opened{};
    // Links are not followed, so a link put under the name does not pass for the file, even if it
    // points to it.
    return ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstat(file.Handle.Get(), &opened) == 0 && SameFile(named, opened);
}

} // namespace

bool PlacePrivateFile(TPrivateFile& file, int folder, const std::string& name, bool replace) {
    if (file.Name.empty()) {
        // An unnamed file is given a hidden name of its own first, as a name cannot be linked
        // over a file that is there.
        for (int attempt = 0; attempt < 100 && file.Name.empty(); ++attempt) {
            const std::string hidden = HiddenName(name);
            // The entry in /proc is itself a link to the open file; without AT_SYMLINK_FOLLOW the
            // call would try to link that entry instead.
            if (::linkat(AT_FDCWD, DescriptorPath(file.Handle.Get()).c_str(), folder,
                         hidden.c_str(), AT_SYMLINK_FOLLOW) == 0)
                file.Name = hidden;
            else if (errno != EEXIST)
                return false;
        }
        if (file.Name.empty()) return false;
    }
    if (!NamesFile(file, folder, file.Name)) {
        errno = EEXIST; // someone put another file under its name
        return false;
    }
    // On failure Name still holds the hidden name, so RemovePrivateFile can clear it away.
    if (!RenameInto(folder, file.Name, folder, name, replace)) return false;
    // From here on Name is the final name, so calling RemovePrivateFile afterwards would delete
    // the placed file.
    file.Name = name;
    return true;
}

bool RenameInto(int fromFolder, const std::string& fromName, int folder, const std::string& name,
                bool replace) {
    struct stat there {};
    const bool something = ::fstatat(folder, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0;
    // A rename would replace a link itself and not its target, so links are refused with ELOOP,
    // and folders, devices and pipes with EEXIST.
    if (something && !S_ISREG(there.st_mode)) {
        errno = S_ISLNK(there.st_mode) ? ELOOP : EEXIST;
        return false;
    }
    // Overwriting is allowed only for a regular file seen above. If the name was free, a file that
    // appears before the rename makes it fail with EEXIST, even when Replace is true.
    const unsigned int flags = replace && something ? 0 : RENAME_NOREPLACE;
    return ::renameat2(fromFolder, fromName.c_str(), folder, name.c_str(), flags) == 0;
}

void RemovePrivateFile(TPrivateFile& file, int folder) {
    // An unnamed file needs no removal, as closing it is enough. A name that now belongs to
    // another file is left alone.
    if (file.Name.empty() || !NamesFile(file, folder, file.Name)) return;
    ::unlinkat(folder, file.Name.c_str(), 0);
    file.Name.clear();
}

mode_t UsualFileMode() {
    // Read, not set and set back, so that no file made meanwhile by another thread gets umask 0.
    std::ifstream status("/proc/self/status");
    std::string line;
    // Used when the status file has no Umask line or cannot be read.
    mode_t mask = 022;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            mask = static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    // The mode an ordinary new file would get: a mask of 022 gives 0644, and 027 gives 0640.
    return 0666 & ~mask;
}

} // namespace vidmora
