// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Files opened and made so that nobody else's link, pipe or device is followed, waited on or
// written: the program's own files refuse links, and a file the user named is written through
// a link only to a regular file the user may write.

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

namespace vidmora {

// A file descriptor, closed when it goes.
class TFileHandle {
public:
    TFileHandle() = default;
    explicit TFileHandle(int handle) : FHandle(handle) {}
    ~TFileHandle();
    TFileHandle(TFileHandle&& other) noexcept : FHandle(other.Release()) {}
    TFileHandle& operator=(TFileHandle&& other) noexcept;
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;

    int Get() const { return FHandle; }
    bool Valid() const { return FHandle >= 0; }
    int Release();

private:
    int FHandle = -1;
};

// Opens File (Flags O_RDONLY or O_RDWR) when it is a regular file, not a link, of at most
// MostBytes (any size when negative). A pipe or device is refused without waiting on it.
// Otherwise an invalid handle and Problem, which names the file.
TFileHandle OpenOwnFile(const std::string& file, int flags, std::int64_t mostBytes,
                        std::string& problem);

// The whole of File, opened as OpenOwnFile does; nothing, with Problem, otherwise.
std::optional<std::string> ReadOwnFile(const std::string& file, std::int64_t mostBytes,
                                       std::string& problem);

// The file that a write meant for Path replaces: Path when nothing or a regular file is there,
// the real file when Path is a link (or a chain of them) to a regular file the user may write.
// Empty, with Problem saying what Path is instead ("it is a folder"), for a folder, a device,
// a pipe, a dangling link or a link to anything but such a file.
std::string WriteDestination(const std::string& path, std::string& problem);

// A path that opens the file Handle has open again, whatever is done to its name meanwhile.
std::string DescriptorPath(int handle);
// True for a path made by DescriptorPath.
bool IsDescriptorPath(const std::string& path);

// A new empty file of mode 0600 in Folder that nobody else can have opened: without a name
// (O_TMPFILE) where the file system allows it, else under a hidden random name made
// exclusively. Invalid, with errno the reason, when it cannot be made.
struct TPrivateFile {
    TFileHandle Handle;
    std::string Name; // in Folder; empty while the file has no name
};
TPrivateFile CreatePrivateFile(int folder, const std::string& stem);

// Makes File the file Name of Folder. With Replace it takes the place of a regular file that
// is there, but never of a link, a folder or anything else; without, nothing may be there.
// False, with errno the reason, when that cannot be done (File keeps the name it had).
bool PlacePrivateFile(TPrivateFile& file, int folder, const std::string& name, bool replace);

// Renames FromName of FromFolder to Name of Folder as PlacePrivateFile does: over a regular
// file with Replace, never over anything else.
bool RenameInto(int fromFolder, const std::string& fromName, int folder, const std::string& name,
                bool replace);

// Removes File's name from Folder, if that name is still File's.
void RemovePrivateFile(TPrivateFile& file, int folder);

// The mode a file the user makes gets: 0666 without the bits of the process's umask.
mode_t UsualFileMode();

} // namespace vidmora
