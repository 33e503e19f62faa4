// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A small file system of its own: a tmpfs mounted for the test, which needs root.
#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace vidmora {

class TSmallFileSystem {
public:
    explicit TSmallFileSystem(const std::string& size) {
        if (geteuid() != 0 || !FFolder.isValid()) return;
        FMounted = std::system(
                       ("mount -t tmpfs -o size=" + size + " tmpfs '" + Path() + "'").c_str()) == 0;
    }
    ~TSmallFileSystem() {
        if (FMounted) std::system(("umount '" + Path() + "'").c_str());
    }
    TSmallFileSystem(const TSmallFileSystem&) = delete;
    TSmallFileSystem& operator=(const TSmallFileSystem&) = delete;

    bool Mounted() const { return FMounted; }
    std::string Path() const { return FFolder.path().toStdString(); }
    std::string FilePath(const std::string& name) const {
        return FFolder.filePath(QString::fromStdString(name)).toStdString();
    }
    // Fills it, so that no write finds room: a full disk.
    void Fill() const {
        std::ofstream filler(FilePath("filler"), std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) &&
               filler.flush()) {
        }
    }

private:
    QTemporaryDir FFolder;
    bool FMounted = false;
};

} // namespace vidmora
