// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>
#include <signal.h>
#include <vector>

class QSocketNotifier;

namespace vidmora {

// SIGTERM, SIGINT and SIGHUP: the signals that ask a program to end (kill, Ctrl+C, a closed
// terminal or session). While an object lives they no longer end the process; each one is
// handed to OnSignal through the Qt event loop of the thread that made the object, so that
// the program can end in its own way (a recording is saved first). The signals AlsoHandled
// (SIGUSR1, say) are handed over the same way. One object at a time; its destructor puts back
// the handlers it found.
class TEndSignals {
public:
    explicit TEndSignals(std::vector<int> alsoHandled = {});
    ~TEndSignals();
    TEndSignals(const TEndSignals&) = delete;
    TEndSignals& operator=(const TEndSignals&) = delete;

    std::function<void(int signal)> OnSignal;

private:
    void ReadSignals();

    // The handler writes each signal's number into the pipe; the notifier reads them.
    int FPipe[2] = {-1, -1};
    std::vector<int> FSignals;
    std::vector<struct sigaction> FFormer; // the handlers found, one for each of FSignals
    std::unique_ptr<QSocketNotifier> FNotifier;
};

} // namespace vidmora
