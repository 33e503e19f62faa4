// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a save leaves in a folder, and whether a process is writing a file in it.
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vidmora {

// The names in Folder that begin with a dot (partial files of a save).
inline std::vector<std::string> HiddenFilesIn(const std::string& folder) {
    std::vector<std::string> hidden;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().filename().string()[0] == '.')
            hidden.push_back(entry.path().filename().string());
    return hidden;
}

// Whether process Pid has a file of Folder open (named or not yet named).
inline bool HasFileOpenIn(pid_t pid, const std::string& folder) {
    std::error_code error;
    const std::string prefix = std::filesystem::canonical(folder, error).string() + "/";
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        std::error_code unreadable;
        const std::string open = std::filesystem::read_symlink(entry.path(), unreadable).string();
        if (open.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

} // namespace vidmora
