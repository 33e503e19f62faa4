// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/end_signals.h"

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace vidmora {

namespace {

constexpr int EndSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The write end of the living object's pipe; -1 without one.
std::atomic<int> signalPipe{-1};

// Only what may run inside a signal handler: a write that does not wait.
void NoteSignal(int signal) {
    const int savedErrno = errno;
    const auto number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = write(signalPipe.load(), &number, 1);
    errno = savedErrno;
}

} // namespace

TEndSignals::TEndSignals(std::vector<int> alsoHandled)
    : FSignals(std::begin(EndSignals), std::end(EndSignals)) {
    FSignals.insert(FSignals.end(), alsoHandled.begin(), alsoHandled.end());
    FFormer.resize(FSignals.size());
    if (pipe2(FPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    signalPipe = FPipe[1];
    FNotifier = std::make_unique<QSocketNotifier>(FPipe[0], QSocketNotifier::Read);
    QObject::connect(FNotifier.get(), &QSocketNotifier::activated, [this] { ReadSignals(); });
    struct sigaction action {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART; // other threads' system calls go on undisturbed
    for (std::size_t i = 0; i < FSignals.size(); ++i)
        sigaction(FSignals[i], &action, &FFormer[i]);
}

TEndSignals::~TEndSignals() {
    if (FPipe[0] < 0) return;
    for (std::size_t i = 0; i < FSignals.size(); ++i)
        sigaction(FSignals[i], &FFormer[i], nullptr);
    signalPipe = -1;
    FNotifier.reset();
    close(FPipe[0]);
    close(FPipe[1]);
}

void TEndSignals::ReadSignals() {
    unsigned char number = 0;
    while (read(FPipe[0], &number, 1) == 1)
        if (OnSignal) OnSignal(number);
}

} // namespace vidmora
