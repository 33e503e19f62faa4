#include "engine/desktop_trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace vidmora {

bool MoveToDesktopTrash(const std::string& file, std::string& pathInTrash, std::string& problem) {
    // Qt makes the trash in the user's data folder, but not that folder when it is missing.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    const QString original = QFile::decodeName(QByteArray::fromStdString(file));
    QFile moved(original);
    if (!moved.moveToTrash()) {
        problem = moved.errorString().toStdString();
        return false;
    }
    const QFileInfo placed(moved.fileName());
    if (placed.isRelative()) {
        // Where no trash folder can be made, Qt (6.4) takes the current folder for one and
        // moves the file into its "files": it goes back, with the note made beside it.
        QFile::rename(placed.filePath(), original);
        QDir current;
        current.remove(QStringLiteral("info/") + placed.fileName() + QStringLiteral(".trashinfo"));
        current.rmdir(QStringLiteral("info"));
        current.rmdir(QStringLiteral("files"));
        problem =
            "no trash folder can be made in " +
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString();
        return false;
    }
    pathInTrash = QFile::encodeName(placed.filePath()).toStdString();
    return true;
}

} // namespace vidmora
