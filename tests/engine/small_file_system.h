/*
 * Mounts a size-limited tmpfs over a temporary folder for the object's lifetime; if Mounted() is
 * false, the paths lead to the plain folder, without that limit.
 */
#pragma once

#include "recorder_fixture.h"

#include <QTemporaryDir>
#include <string>
#include <unistd.h>

// A small file system of its own (a tmpfs mounted for the test, which needs root).
class TSmallFileSystem {
public:
    explicit TSmallFileSystem(const std::string& size) {
        if (geteuid() != 0) return;
        // The echo runs only if mount succeeds, so an error text never equals "mounted\n".
        FMounted =
            RunCommand("mount -t tmpfs -o size=" + size + " tmpfs '" +
                       FFolder.path().toStdString() + "' 2>&1 && echo mounted") == "mounted\n";
    }
    // This body runs before FFolder is destroyed, so the unmount comes before QTemporaryDir
    // removes the folder, which fails on a mount point.
    ~TSmallFileSystem() {
        if (FMounted) RunCommand("umount '" + FFolder.path().toStdString() + "'");
    }
    TSmallFileSystem(const TSmallFileSystem&) = delete;
    TSmallFileSystem& operator=(const TSmallFileSystem&) = delete;
    bool Mounted() const { return FMounted; }
    std::string Path() const { return FFolder.path().toStdString(); }
    std::string FilePath(const std::string& name) const {
        return FFolder.filePath(QString::fromStdString(name)).toStdString();
    }

private:
    QTemporaryDir FFolder;
    bool FMounted = false;
};
