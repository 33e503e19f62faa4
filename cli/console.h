// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

namespace vidmora {

struct TElapsedParts;

// "0:00:04.9  248 frames  0 dropped  50.0 fps  1.2 MB  Capture…avi", at most Width - 1
// columns: the file's name loses its middle first, then goes.
std::string RecordingProgressText(const TElapsedParts& elapsed, int frames, int dropped, double fps,
                                  std::uint64_t bytes, const std::string& fileName,
                                  std::size_t width);

// Standard error, shared by the threads of a run: messages, and progress that a terminal shows
// as one line rewritten in place and a log gets a line of every 5 seconds.
class TConsole {
public:
    // Quiet: no progress at all.
    explicit TConsole(bool quiet);

    // "vidmora-rec: Text" on a line of its own.
    void Message(const std::string& text);
    // Progress; Due: the first progress of a new kind, which a log gets at once.
    void Progress(const std::string& text, bool due = false);
    // Ends the progress line of a terminal, so that what follows starts on a line of its own.
    void EndProgress();

    bool Terminal() const { return FTerminal; }
    // The terminal's columns; 80 when it does not tell or is none.
    std::size_t Width() const;

private:
    void ClearLine();

    std::mutex FLock;
    const bool FQuiet;
    const bool FTerminal;
    bool FLineShown = false;
    std::chrono::steady_clock::time_point FLastLogged;
};

} // namespace vidmora
