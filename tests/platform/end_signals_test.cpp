// SPDX-License-Identifier: GPL-3.0-or-later
// The signals that ask a program to end reach it through its Qt event loop instead of
// ending it, and the former handlers come back afterwards.
#include "platform/core/end_signals.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <csignal>
#include <functional>
#include <vector>

using namespace vidmora;

namespace {

// The notifier needs the event loop of a Qt application.
void EnsureApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "end_signals_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

void ServeEventsUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

int formerSignal = 0;

} // namespace

TEST(EndSignals, ReachTheEventLoopInOrderAndTheFormerHandlersComeBack) {
    EnsureApplication();
    struct sigaction former {};
    former.sa_handler = [](int signal) { formerSignal = signal; };
    sigemptyset(&former.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &former, nullptr);

    const std::vector<int> sent = {SIGHUP, SIGTERM, SIGINT};
    std::vector<int> received;
    {
        TEndSignals endSignals;
        endSignals.OnSignal = [&](int signal) { received.push_back(signal); };
        for (int signal : sent)
            raise(signal);
        EXPECT_TRUE(received.empty()) << "told inside the handler, not through the event loop";
        ServeEventsUntil([&] { return received.size() >= sent.size(); });
        EXPECT_EQ(formerSignal, 0);
    }
    EXPECT_EQ(received, sent);
    for (int signal : sent) {
        formerSignal = 0;
        raise(signal);
        EXPECT_EQ(formerSignal, signal);
    }
    for (int signal : sent)
        std::signal(signal, SIG_DFL);
}
