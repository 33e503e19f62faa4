// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/console.h"

#include "engine/orvane.h"

#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

namespace vidmora {

namespace {

// Formats recording progress and writes it to standard error together with messages. On a
// terminal, progress rewrites one line, and FLineShown remembers that the cursor still sits on it;
// a message erases that line first, while EndProgress leaves its text and moves below it.
// Elsewhere progress becomes whole lines, spaced by FLastLogged. FLock keeps the output and both
// of these fields consistent between threads.
constexpr auto LogInterval = std::chrono::seconds(5);

std::string SizeText(std::uint64_t bytes) {
    char text[32];
    const double megabytes = static_cast<double>(bytes) / (1024.0 * 1024.0);
    // The switch comes at 1000, not 1024, so 1000 MB reads "0.98 GB".
    if (megabytes < 1000)
        std::snprintf(text, sizeof text, "%.1f MB", megabytes);
    else
        std::snprintf(text, sizeof text, "%.2f GB", megabytes / 1024.0);
    return text;
}

} // namespace

std::string RecordingProgressText(const TElapsedParts& elapsed, int frames, int dropped, double fps,
                                  std::uint64_t bytes, const std::string& fileName,
                                  std::size_t width) {
    char text[160];
    std::snprintf(text, sizeof text, "%d:%02d:%02d.%d  %d frames  %d dropped  %.1f fps  %s",
                  elapsed.Hours, elapsed.Minutes, elapsed.Seconds, elapsed.Milliseconds / 100,
                  frames, dropped, fps, SizeText(bytes).c_str());
    std::string line = text;
    // Leaves the last column free and counts two spaces before the name: width 80 and a 60-byte
    // line give room 17. The comparison keeps the unsigned subtraction from wrapping.
    const std::size_t room = width > line.size() + 3 ? width - 1 - line.size() - 2 : 0;
    if (fileName.size() <= room) return line + "  " + fileName;
    // The start and the extension, which tell the files of a folder apart.
    constexpr std::size_t tail = 3;
    if (room < tail + 3) return line;
    // With room 17, a longer name keeps its first 13 bytes, the ellipsis and its last 3.
    return line + "  " + fileName.substr(0, room - tail - 1) + "\u2026" +
           fileName.substr(fileName.size() - tail);
}

TConsole::TConsole(bool quiet)
    : FQuiet(quiet), FTerminal(isatty(STDERR_FILENO) == 1),
      FLastLogged(std::chrono::steady_clock::now()) {}

std::size_t TConsole::Width() const {
    winsize size{};
    if (FTerminal && ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

// The caller holds FLock; locking it again here would deadlock.
void TConsole::ClearLine() {
    if (!FLineShown) return;
    std::fputs("\r\033[K", stderr);
    FLineShown = false;
}

void TConsole::Message(const std::string& text) {
    std::lock_guard guard(FLock);
    ClearLine();
    std::fprintf(stderr, "vidmora-rec: %s\n", text.c_str());
    std::fflush(stderr);
}

void TConsole::Progress(const std::string& text, bool due) {
    if (FQuiet) return;
    std::lock_guard guard(FLock);
    if (FTerminal) {
        // Erasing after the text removes the rest of a longer previous line.
        std::fprintf(stderr, "\r%s\033[K", text.c_str());
        FLineShown = true;
    } else {
        const auto now = std::chrono::steady_clock::now();
        // A due line skips the wait and restarts the interval.
        if (!due && now - FLastLogged < LogInterval) return;
        FLastLogged = now;
        std::fprintf(stderr, "%s\n", text.c_str());
    }
    std::fflush(stderr);
}

void TConsole::EndProgress() {
    std::lock_guard guard(FLock);
    if (!FLineShown) return;
    std::fputs("\n", stderr);
    std::fflush(stderr);
    FLineShown = false;
}

} // namespace vidmora
