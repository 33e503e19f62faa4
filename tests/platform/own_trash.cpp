// SPDX-License-Identifier: GPL-3.0-or-later
#include "own_trash.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <algorithm>

// Points XDG_DATA_HOME at a temporary folder from constructor to destructor and reads the trash
// that appears there. The old value is saved before it is overwritten, and put back before the
// folder member is destroyed. The lookups change nothing, and a trash not yet created gives empty
// results.
TOwnTrash::TOwnTrash()
    : FOldDataHome(qgetenv("XDG_DATA_HOME")),
      FHadDataHome(qEnvironmentVariableIsSet("XDG_DATA_HOME")) {
    qputenv("XDG_DATA_HOME", FFolder.path().toLocal8Bit());
}

TOwnTrash::~TOwnTrash() {
    // qgetenv returns an empty value both for an unset variable and for an empty one, so the flag
    // tells them apart.
    if (FHadDataHome)
        qputenv("XDG_DATA_HOME", FOldDataHome);
    else
        qunsetenv("XDG_DATA_HOME");
}

std::string TOwnTrash::DataHome() const {
    return FFolder.path().toStdString();
}

std::string TOwnTrash::File(const std::string& name) const {
    return DataHome() + "/Trash/files/" + name;
}

std::vector<std::string> TOwnTrash::Entries() const {
    std::vector<std::string> entries;
    for (const char* folder : {"files", "info"}) {
        const QDir dir(FFolder.filePath(QStringLiteral("Trash/") + folder));
        for (const QString& name :
             dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            entries.push_back(std::string(folder) + "/" + name.toStdString());
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::string TOwnTrash::OriginalPath(const std::string& name) const {
    QFile note(FFolder.filePath(QString::fromStdString("Trash/info/" + name + ".trashinfo")));
    if (!note.open(QIODevice::ReadOnly | QIODevice::Text)) return "";
    while (!note.atEnd()) {
        const QByteArray line = note.readLine().trimmed();
        // The note holds the path percent-encoded: "Path=/tmp/a%20b" gives "/tmp/a b".
        if (line.startsWith("Path=")) return QUrl::fromPercentEncoding(line.mid(5)).toStdString();
    }
    return "";
}
