#pragma once

#include <QDateTime>
#include <string>

namespace vidmora {

// The name a recording started at Start gets in Folder: "Capture" + the time as
// yyyy-mm-dd-hh-nn-ss + ".avi". Folder ends in "/".
inline std::string CaptureFileName(const std::string& folder, const QDateTime& start) {
    return folder + "Capture" +
           start.toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss")).toStdString() + ".avi";
}

} // namespace vidmora
