#pragma once

#include <QDateTime>
#include <string>

namespace vidmora {

// The name a recording started at Start gets in Folder: "Capture" + the time as
// yyyy-mm-dd-hh-nn-ss + Extension (".avi", ".mkv" or ".mp4"). Folder ends in "/".
inline std::string CaptureFileName(const std::string& folder, const QDateTime& start,
                                   const std::string& extension = ".avi") {
    return folder + "Capture" +
           start.toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss")).toStdString() + extension;
}

} // namespace vidmora
