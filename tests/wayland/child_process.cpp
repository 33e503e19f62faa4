// SPDX-License-Identifier: GPL-3.0-or-later
#include "child_process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts a program with its standard input and output on two pipes, then exchanges lines with it
// until the destructor ends it. If a pipe cannot be made, the members keep their -1 defaults,
// which the other methods check for. A command that cannot be executed still counts as started,
// since the fork succeeded; its child exits with 127 and ReadLine finds the end of the output.
TChildProcess::TChildProcess(const std::vector<std::string>& command) {
    int pipeEnds[2], inputEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return;
    if (pipe2(inputEnds, O_CLOEXEC) != 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return;
    }
    FPid = fork();
    if (FPid == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        // The copies made by dup2 do not inherit O_CLOEXEC, so they survive execvp while the
        // original pipe ends close.
        dup2(inputEnds[0], STDIN_FILENO);
        std::vector<char*> arguments;
        for (const std::string& part : command)
            arguments.push_back(const_cast<char*>(part.c_str()));
        arguments.push_back(nullptr);
        execvp(arguments[0], arguments.data());
        _exit(127);
    }
    // While the parent held this write end, read would never report the end of the output.
    close(pipeEnds[1]);
    close(inputEnds[0]);
    FOutput = pipeEnds[0];
    FInput = inputEnds[1];
}

bool TChildProcess::WriteLine(const std::string& line) {
    const std::string text = line + "\n";
    return FInput >= 0 && write(FInput, text.data(), text.size()) == ssize_t(text.size());
}

TChildProcess::~TChildProcess() {
    if (FPid > 0) {
        kill(FPid, SIGTERM);
        waitpid(FPid, nullptr, 0);
    }
    if (FOutput >= 0) close(FOutput);
    if (FInput >= 0) close(FInput);
}

std::string TChildProcess::ReadLine(std::chrono::milliseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
        // One read can bring several lines, so buffered ones are served first, even when the wait
        // is zero.
        if (const std::size_t end = FPending.find('\n'); end != std::string::npos) {
            std::string line = FPending.substr(0, end);
            FPending.erase(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0 || FOutput < 0) return {};
        pollfd ready{FOutput, POLLIN, 0};
        // A timeout or an interrupted poll goes back to the deadline check; an unfinished line
        // stays in FPending for the next call.
        if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[256];
        const ssize_t got = read(FOutput, buffer, sizeof buffer);
        if (got <= 0) return {};
        FPending.append(buffer, static_cast<std::size_t>(got));
    }
}
