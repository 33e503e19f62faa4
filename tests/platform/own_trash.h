// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QTemporaryDir>
#include <string>
#include <vector>

// The desktop's trash in a folder of the test's own: XDG_DATA_HOME points there while it lives,
// for this process and the programs it starts, so the trash holds only what the test put there.
class TOwnTrash {
public:
    TOwnTrash();
    ~TOwnTrash();
    TOwnTrash(const TOwnTrash&) = delete;
    TOwnTrash& operator=(const TOwnTrash&) = delete;

    // The user's data folder now, which holds the trash.
    std::string DataHome() const;
    // Where a file of that name lies in the trash.
    std::string File(const std::string& name) const;
    // What the trash holds, as "files/NAME" and "info/NAME.trashinfo", sorted.
    std::vector<std::string> Entries() const;
    // The path that the trash's note on NAME says it came from; empty without a note.
    std::string OriginalPath(const std::string& name) const;

private:
    QTemporaryDir FFolder;
    QByteArray FOldDataHome;
    bool FHadDataHome;
};
