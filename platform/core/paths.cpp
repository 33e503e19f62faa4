// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/paths.h"

#include <QDir>
#include <QStandardPaths>

namespace vidmora {

// Prefers the videos folder Qt reports and falls back to ~/Videos; the path is returned with its
// trailing slash even when the folder could not be made.
std::string DefaultStorageFolder() {
    QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (videos.isEmpty()) videos = QDir::homePath() + QStringLiteral("/Videos");
    const QString folder = videos + QStringLiteral("/Vidmora/");
    QDir().mkpath(folder);
    return folder.toStdString();
}

} // namespace vidmora
