// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/save_target.h"

#include "platform/avi/avi_open_errors.h"
#include "platform/avi/container_save.h"
#include "platform/avi/media_container.h"
#include "platform/core/safe_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace vidmora {

// A result without an entry is shown as an unsigned 32-bit number, so -1 would read as 4294967295.
// AVIERR_OK has no entry either; callers ask only after a failure.
std::string AviErrorText(TAviResult result) {
    struct TText {
        TAviResult Result;
        const char* Text;
    };
    static constexpr TText texts[] = {
        {AVIERR_UNSUPPORTED, "Error: unsupported format!"},
        {AVIERR_BADFORMAT, "Error: bad format!"},
        {AVIERR_MEMORY, "Error: out of memory!"},
        {AVIERR_INTERNAL, "Error: internal error!"},
        {AVIERR_BADFLAGS, "Error: bad flags!"},
        {AVIERR_BADPARAM, "Error: bad params!"},
        {AVIERR_BADSIZE, "Error: bad size!"},
        {AVIERR_BADHANDLE, "Error: bad handle!"},
        {AVIERR_FILEREAD, "Error: reading files!"},
        {AVIERR_FILEWRITE, "Error: writing files!"},
        {AVIERR_FILEOPEN, "Error: opening files!"},
        {AVIERR_COMPRESSOR, "Error: in compressor!"},
        {AVIERR_NOCOMPRESSOR, "Error: no compressor!"},
        {AVIERR_READONLY, "Error: read-only files!"},
        {AVIERR_NODATA, "Error: no data!"},
        {AVIERR_BUFFERTOOSMALL, "Error: buffer too small!"},
        {AVIERR_CANTCOMPRESS, "Error: cannot compress!"},
        {AVIERR_USERABORT, "Error: user abort!"},
        {AVIERR_ERROR, "Error: generic!"},
    };
    for (const TText& text : texts)
        if (text.Result == result) return text.Text;
    return "Avi error number: " + std::to_string(static_cast<std::uint32_t>(result));
}

// Without a reason the file is not named either, and the text stays a single line.
std::string AviErrorText(TAviResult result, const std::string& file, const std::string& reason) {
    return AviErrorText(result) + (reason.empty() ? "" : "\n" + file + ": " + reason);
}

// Codes that AviErrorText also knows get other words here, because they come from opening a
// recorded file and not from writing one.
std::string OpenErrorText(TAviResult result) {
    switch (result) {
    case REGDB_E_CLASSNOTREG:
        return "According to the registry, the type of stream file specified in AVIFileOpen does "
               "not have a "
               "handler to process it.";
    case AVIERR_BADFORMAT:
        return "The file could not be read, indicating a corrupt file or an unrecognized format.";
    case AVIERR_MEMORY:
        return "The file could not be opened because of insufficient memory.";
    case AVIERR_FILEREAD:
        return "A disk error occurred while reading the stream file.";
    case AVIERR_FILEOPEN:
        return "A disk error occurred while opening the stream file.";
    case AVIERR_NODATA:
        return "Unable to get stream";
    default:
        return "Unknown error opening stream file";
    }
}

std::string TargetProblem(const std::string& target, const std::string& soundFile) {
    std::string what;
    const std::string destination = WriteDestination(target, what);
    if (destination.empty()) return "Cannot record into \"" + target + "\": " + what + ".";
    struct stat status {
    }, sound{};
    if (!soundFile.empty() && ::stat(destination.c_str(), &status) == 0 &&
        ::stat(soundFile.c_str(), &sound) == 0 && sound.st_dev == status.st_dev &&
        sound.st_ino == status.st_ino)
        return "Cannot record into \"" + target +
               "\": it is the sound file that goes into the recording.";
    return "";
}

std::string TargetFolderProblem(const std::string& target) {
    // Not an assignment of "." to a string: GCC 12 takes that for an overlapping copy
    // (a false -Wrestrict), and so it does "." + string below.
    const std::filesystem::path parent = std::filesystem::path(target).parent_path();
    const std::string folder = parent.empty() ? std::string(".") : parent.string();
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) return folder + ": " + std::strerror(errno);
    if (!S_ISDIR(status.st_mode)) return folder + ": " + std::strerror(ENOTDIR);
    return "";
}

// With "clip.avi" taken and the mark "cancelled", this tries "clip (cancelled).avi", then "clip
// (cancelled 2).avi" and so on. The name is free only at the moment of asking; a save that must
// not overwrite still needs TExistingTarget::Keep.
std::string FreeFileName(const std::string& target, const std::string& mark) {
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(target, error))) return target;
    const std::filesystem::path path(target);
    for (int number = 1;; ++number) {
        const std::string marked =
            number == 1 ? " (" + mark + ")" : " (" + mark + " " + std::to_string(number) + ")";
        const std::filesystem::path name =
            path.parent_path() / (path.stem().string() + marked + path.extension().string());
        // symlink_status looks at the link itself, so a name held by a dangling link counts as
        // taken.
        if (!std::filesystem::exists(std::filesystem::symlink_status(name, error)))
            return name.string();
    }
}

namespace {

// Progress of one of two steps of a save: this step's percentages onto From to To.
TSaveProgress ProgressPart(const TSaveProgress& progress, int from, int to) {
    // No callback stays no callback; wrapping an empty one would throw when it is called.
    if (!progress) return nullptr;
    // At 50 percent, a step from 0 to 90 reports 45 and a step from 90 to 100 reports 95. The
    // callback is held by reference and must outlive the step.
    return
        [&progress, from, to](int percent) { return progress(from + percent * (to - from) / 100); };
}

// Saves into FileName in the container that Target's extension chooses. Matroska, MP4 and WebM
// take the video as it comes; a video compressed at the save is first compressed into a file of
// its own in Folder, whose video then goes in.
TAviResult SaveInContainer(const std::string& target, int folder, const std::string& fileName,
                           const TSaveProgress& progress, std::vector<TAviReadStream*> streams,
                           const std::vector<const TAviCompressOptions*>& options,
                           const TTargetOptions& targetOptions, std::error_code* writeError) {
    const TContainer container = ContainerOfFile(target);
    const TSoundCodec sound = targetOptions.Sound.value_or(DefaultSoundCodec(container));
    // A GIF is made from the recorded pictures themselves, which even a video compressed
    // after recording still is.
    if (container == TContainer::Gif)
        return streams.empty()
                   ? AVIERR_BADPARAM
                   : SaveGif(fileName, targetOptions.Gif, progress, *streams[0], writeError);
    if (container == TContainer::Avi)
        return SaveAvi(fileName, progress, streams, options, writeError);
    const bool compressing =
        std::any_of(options.begin(), options.end(), [](const TAviCompressOptions* option) {
            return option && option->fccHandler != 0;
        });
    if (!compressing)
        return SaveContainer(fileName, container, progress, streams, sound, writeError);
    if (streams.empty() || options.size() != streams.size() || !options[0]) return AVIERR_BADPARAM;
    TPrivateFile compressedFile =
        CreatePrivateFile(folder, std::filesystem::path(target).filename().string());
    if (!compressedFile.Handle.Valid()) {
        if (writeError) *writeError = std::error_code(errno, std::generic_category());
        return AVIERR_FILEOPEN;
    }
    const std::string compressedName = DescriptorPath(compressedFile.Handle.Get());
    // Compressing takes far longer than copying.
    constexpr int CompressedShare = 90;
    TAviResult result = SaveAvi(compressedName, ProgressPart(progress, 0, CompressedShare),
                                {streams[0]}, {options[0]}, writeError);
    std::unique_ptr<TAviReadStream> compressed;
    if (result == AVIERR_OK) compressed = TAviReadStream::Open(compressedName, result);
    RemovePrivateFile(compressedFile, folder); // the open stream keeps what it needs
    if (!compressed) return result;
    streams[0] = compressed.get();
    return SaveContainer(fileName, container, ProgressPart(progress, CompressedShare, 100), streams,
                         sound, writeError);
}

// The folder of File, opened to find its files by, and File's name in it.
TFileHandle OpenFolderOf(const std::string& file, std::string& name) {
    const std::filesystem::path path(file);
    name = path.filename().string();
    const std::string folder = path.has_parent_path() ? path.parent_path().string() : ".";
    return TFileHandle(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// The finished file gets the mode the user's files get and goes onto the disk before it takes
// the place of an old file. False with errno the system's reason.
bool FinishFile(int handle) {
    return ::fchmod(handle, UsualFileMode()) == 0 && ::fsync(handle) == 0;
}

} // namespace

TAviResult SaveWhole(const std::string& target, const TSaveProgress& progress,
                     const std::vector<TAviReadStream*>& streams,
                     const std::vector<const TAviCompressOptions*>& options, std::string& reason,
                     TExistingTarget existing, const TTargetOptions& targetOptions) {
    reason.clear();
    // A link is written through to its real file, which the saved file replaces.
    const std::string destination = WriteDestination(target, reason);
    if (destination.empty()) return AVIERR_FILEOPEN;
    std::string name;
    const TFileHandle folder = OpenFolderOf(destination, name);
    // Nobody else can have the partial file open or put anything under its name: it has none,
    // or one made exclusively, and it is written through its descriptor only.
    TPrivateFile partial;
    if (folder.Valid()) partial = CreatePrivateFile(folder.Get(), name);
    if (!partial.Handle.Valid()) {
        reason = std::strerror(errno);
        return AVIERR_FILEOPEN;
    }
    std::error_code writeError;
    TAviResult result = SaveInContainer(target, folder.Get(), DescriptorPath(partial.Handle.Get()),
                                        progress, streams, options, targetOptions, &writeError);
    if (writeError) reason = writeError.message();
    if (result == AVIERR_OK &&
        !(FinishFile(partial.Handle.Get()) &&
          PlacePrivateFile(partial, folder.Get(), name, existing == TExistingTarget::Replace))) {
        reason = std::strerror(errno);
        result = AVIERR_FILEWRITE;
    }
    if (result != AVIERR_OK) RemovePrivateFile(partial, folder.Get());
    return result;
}

bool MoveWhole(const std::string& file, const std::string& target, TExistingTarget existing) {
    std::string problem, name, fileName;
    const std::string destination = WriteDestination(target, problem);
    if (destination.empty()) return false;
    const TFileHandle folder = OpenFolderOf(destination, name);
    const TFileHandle fileFolder = OpenFolderOf(file, fileName);
    const TFileHandle moved(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    return folder.Valid() && fileFolder.Valid() && moved.Valid() && FinishFile(moved.Get()) &&
           RenameInto(fileFolder.Get(), fileName, folder.Get(), name,
                      existing == TExistingTarget::Replace);
}

} // namespace vidmora
