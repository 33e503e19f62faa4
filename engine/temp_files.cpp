#include "engine/temp_files.h"

#include "engine/orvane.h"

#include <QDateTime>
#include <QDir>
#include <filesystem>

namespace vidmora {

std::string MakeTempFolder() {
    QString path = QDir::tempPath();
    if (!path.endsWith('/')) path += '/';
    path += QStringLiteral("Marrowby_") +
            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss-zzz")) + '/';
    QDir().mkpath(path);
    return path.toStdString();
}

bool TOrvane::DeleteTempFile(const std::string& fileName) {
    // A file can be removed here even while another program has it open, so every try
    // deletes at once; up to 50 tries, each reported.
    const auto report = [this](int percent, const std::string& caption) {
        bool continueWork = true;
        if (FActive && OnDeleting) OnDeleting(this, percent, caption, continueWork);
        return continueWork;
    };
    bool removed = false;
    for (int attempt = 1; attempt <= 50; ++attempt) {
        std::error_code error;
        if (!std::filesystem::exists(fileName, error)) {
            report(100, "");
            return true;
        }
        if (!report(2 * attempt, "Deleting Temp File")) {
            report(100, "");
            return false;
        }
        removed = std::filesystem::remove(fileName, error);
    }
    return removed;
}

} // namespace vidmora
