// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace vidmora {

// Where the temporary recordings of this user live: the user's cache folder + "vidmora/"
// ($XDG_CACHE_HOME/vidmora/), on disk and kept across restarts. Ends in "/".
std::string RecordingsRoot();

// The files of a recording folder.
inline constexpr const char* TempVideoName = "tmpVideoStream.avi";
inline constexpr const char* TempAudioName = "tmpAudioStream.wav";
// The second sound source's, beside the microphone's.
inline constexpr const char* TempSecondAudioName = "tmpAudioStream2.wav";
// The two sources mixed, or the second set in the first's time, for the save; unlinked once
// the save has it open.
inline constexpr const char* CombinedAudioName = "tmpCombinedAudio.wav";
// The merge audio file's sound converted for the save, unlinked once the save has it open.
inline constexpr const char* ConvertedAudioName = "tmpConvertedAudio.wav";
// Held (flock) by the live recorder, so another process tells a live folder from an
// abandoned one.
inline constexpr const char* LockFileName = "lock";
// What the run in the folder records and where it was meant to go.
inline constexpr const char* DescriptionFileName = "recording.json";

// The temporary folder of one recorder under Root. Nothing is made before the first
// recording needs it, so a recorder that never records leaves nothing behind.
class TRecordingFolder {
public:
    explicit TRecordingFolder(const std::string& root = RecordingsRoot());
    // Lets go of the lock; the folder goes when nothing else is left in it.
    ~TRecordingFolder();
    TRecordingFolder(const TRecordingFolder&) = delete;
    TRecordingFolder& operator=(const TRecordingFolder&) = delete;

    // The folder's path, ending in "/".
    const std::string& Path() const { return FPath; }
    // Makes the folder with its lock held, at once for others (made aside and renamed into
    // place), for this user alone (0700, as is the root; the files in it are 0600). Empty when
    // it is ready, else the reason it could not be made.
    std::string Prepare();

private:
    std::string FPath;
    int FLock = -1;
};

// Takes the lock of an existing folder for as long as it lives, when no live process holds
// it (a folder without a lock file is abandoned too).
class TFolderLock {
public:
    explicit TFolderLock(const std::string& folder);
    ~TFolderLock();
    TFolderLock(const TFolderLock&) = delete;
    TFolderLock& operator=(const TFolderLock&) = delete;

    bool Taken() const { return FHandle >= 0; }
    // Why the lock was not taken when that is not that a live process holds it (a lock file
    // that is a link, a pipe, ...): the folder is not a recorder's as it left it.
    const std::string& Problem() const { return FProblem; }

private:
    int FHandle = -1;
    std::string FProblem;
};

} // namespace vidmora
