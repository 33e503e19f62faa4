// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <string>

namespace vidmora {

// The name a recording started at Start gets in Folder: "Capture" + the time as
// yyyy-mm-dd-hh-nn-ss + Extension (".avi", ".mkv" or ".mp4"). Folder ends in "/".
std::string CaptureFileName(const std::string& folder, const QDateTime& start,
                            const std::string& extension = ".avi");

// CaptureFileName, or with "-2", "-3"... before the extension where that name is taken,
// created empty under that name so that no other recorder (in this process or another) takes
// it meanwhile: the recording's save replaces the empty file. Empty, with Reason, when no
// file can be created in Folder.
std::string ClaimCaptureFileName(const std::string& folder, const QDateTime& start,
                                 const std::string& extension, std::string& reason);

// Removes File when it is an empty regular file: a claimed name that no recording went into.
void RemoveUnwrittenClaim(const std::string& file);

// The name a replay whose first frame was recorded at Start gets: "Replay" + the time as
// above + Extension.
inline std::string ReplayFileName(const std::string& folder, const QDateTime& start,
                                  const std::string& extension) {
    return folder + "Replay" + start.toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss")).toStdString() +
           extension;
}

} // namespace vidmora
