// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/target_file.h"

#include <QString>
#include <climits>
#include <filesystem>

namespace vidmora {

namespace fs = std::filesystem;

namespace {

// ".avi, .mkv or .mp4".
std::string Extensions() {
    std::string list;
    const std::size_t count = std::size(AllContainers);
    // Testing for the first entry before the last keeps a single container free of any separator;
    // two give just " or " between them.
    for (std::size_t i = 0; i < count; ++i)
        list += std::string(i == 0           ? ""
                            : i + 1 == count ? " or "
                                             : ", ") +
                ContainerExtension(AllContainers[i]);
    return list;
}

} // namespace

// The extension includes its dot, and only the last one counts. A bare ".avi" is a name without an
// extension, so it gives none.
std::optional<TContainer> ContainerOfExtension(const std::string& fileName) {
    const QString extension = QString::fromStdString(fs::path(fileName).extension().string());
    for (const TContainer container : AllContainers)
        if (extension.compare(QLatin1String(ContainerExtension(container)), Qt::CaseInsensitive) ==
            0)
            return container;
    return std::nullopt;
}

std::string OutputProblem(const std::string& file, bool overwrite) {
    const std::string named = "--output \"" + file + "\": ";
    if (!ContainerOfExtension(file))
        return named + "the extension names the kind of file: " + Extensions();
    const fs::path path(file);
    // The save's partial file and a recovered copy have names a little longer than the file's own.
    if (path.filename().string().size() + 24 > NAME_MAX || file.size() + 24 > PATH_MAX)
        return named + "the name is longer than a file system holds";
    std::error_code error;
    // A plain "clip.avi" has an empty parent path, which stands for the current folder.
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    if (!fs::is_directory(folder, error)) return named + "there is no folder " + folder.string();
    // symlink_status looks at the link itself, so a link whose target is gone still counts as a
    // file that is there.
    if (!overwrite && fs::exists(fs::symlink_status(path, error)))
        return named + "the file is there already (-y, --overwrite replaces it)";
    return {};
}

// Success is judged by whether the folder exists afterwards, since create_directories also returns
// false for one that was there before.
std::string MakeFolder(const std::string& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (fs::is_directory(folder)) return {};
    return "--folder \"" + folder +
           "\": " + (error ? error.message() : std::string("it is not a folder"));
}

// Normalising works on the text alone: "a/../b" becomes "b" without following links. If no
// absolute path can be made, the name comes back unchanged.
std::string AbsolutePath(const std::string& file) {
    std::error_code error;
    const fs::path absolute = fs::absolute(file, error);
    return error ? file : absolute.lexically_normal().string();
}

} // namespace vidmora
