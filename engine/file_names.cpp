// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/file_names.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vidmora {

std::string CaptureFileName(const std::string& folder, const QDateTime& start,
                            const std::string& extension) {
    return folder + "Capture" +
           start.toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss")).toStdString() + extension;
}

std::string ClaimCaptureFileName(const std::string& folder, const QDateTime& start,
                                 const std::string& extension, std::string& reason) {
    // Built without the extension, so that the number can go before it, as in "-2.avi".
    const std::string name = CaptureFileName(folder, start, "");
    // Enough for every recorder that could start within a second.
    constexpr int Tries = 1000;
    for (int number = 1; number <= Tries; ++number) {
        std::string file = name;
        if (number > 1) file += '-' + std::to_string(number);
        file += extension;
        // O_EXCL makes the test and the creation one step: of two recorders trying the same name,
        // one gets EEXIST and goes on to the next number.
        const int claimed =
            open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (claimed >= 0) {
            close(claimed);
            return file;
        }
        // Only a taken name is worth another try; a missing folder or a refused permission ends
        // the search at once.
        if (errno != EEXIST) {
            reason = file + ": " + std::strerror(errno);
            return {};
        }
    }
    reason = name + extension + ": " + std::to_string(Tries) + " names of this second are taken";
    return {};
}

void RemoveUnwrittenClaim(const std::string& file) {
    struct stat status {};
    // lstat looks at a link itself, so a link is left alone, and the size test keeps a file that
    // has been written to.
    if (lstat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size == 0)
        unlink(file.c_str());
}

} // namespace vidmora
