// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace vidmora {

// True when the file exists and another open of it holds a lock on it (flock or fcntl), so
// that a program still writing it is not robbed of it.
bool IsFileInUse(const std::string& fileName);

// Files whose removal waits for the next start of the program: only files of the
// recorders' temporary folders (false for any other). The list lives in the folder of the
// temporary recordings (or in Folder when given, for tests).
bool ScheduleDeletion(const std::string& fileName, const std::string& folder = "");
// Removes the files of the list that can go now and keeps the others for the next start.
void ReplayPendingDeletions(const std::string& folder = "");

} // namespace vidmora
