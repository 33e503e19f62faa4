// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/diagnostic_log.h"

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace vidmora {

namespace {

// Each message is handled from scratch: LogDiagnostic resolves and makes the folder, moves an
// oversized log aside, opens the file, appends one line and closes it. One mutex covers all these
// steps, so threads of this process cannot rotate or write at once. No descriptor is kept between
// calls, so a log deleted meanwhile is simply made anew.
constexpr off_t MostLogBytes = 256 * 1024;

std::string LogFolder() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative value counts as unset, since it would make the log's place depend on the current
    // directory.
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state.toStdString() + "/vidmora";
}

} // namespace

std::string DiagnosticLogPath() {
    return LogFolder() + "/vidmora.log";
}

void LogDiagnostic(const std::string& text) {
    static std::mutex lock;
    const std::lock_guard guard(lock);
    const std::string folder = LogFolder();
    QDir().mkpath(QString::fromStdString(folder));
    ::chmod(folder.c_str(), 0700);
    const std::string path = DiagnosticLogPath();
    struct stat before {};
    // Measured before the write, so a log may pass the limit by its last line. A link is not
    // renamed, as lstat does not follow it.
    if (::lstat(path.c_str(), &before) == 0 && S_ISREG(before.st_mode) &&
        before.st_size > MostLogBytes)
        std::rename(path.c_str(), (path + ".1").c_str());
    const int file =
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (file < 0) return;
    // Built whole so that a single appending write carries it, and lines from other processes do
    // not land in its middle.
    const std::string line =
        QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toStdString() + " [" +
        std::to_string(::getpid()) + "] " + text + (text.ends_with('\n') ? "" : "\n");
    [[maybe_unused]] const ssize_t written = ::write(file, line.data(), line.size());
    ::close(file);
}

} // namespace vidmora
