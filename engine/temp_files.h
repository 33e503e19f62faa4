#pragma once

#include <string>

namespace vidmora {

// A new folder for a recorder's temporary files: the system's temporary path, "Marrowby_"
// and the local time to the millisecond; made with any missing parents. Ends in "/".
std::string MakeTempFolder();

// True when the file exists and another open of it holds a lock on it (flock or fcntl), so
// that a program still writing it is not robbed of it.
bool IsFileInUse(const std::string& fileName);

// Files whose removal waits for the next start of the program: the list lives in the
// user's data folder (or in Folder when given, for tests).
bool ScheduleDeletion(const std::string& fileName, const std::string& folder = "");
// Removes the files of the list that can go now and keeps the others for the next start.
void ReplayPendingDeletions(const std::string& folder = "");

} // namespace vidmora
