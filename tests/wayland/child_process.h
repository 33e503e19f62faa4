// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

// A program the test starts, whose standard output it reads line by line and to whose standard
// input it writes lines; ended (SIGTERM) and
// waited for when the object goes.
class TChildProcess {
public:
    explicit TChildProcess(const std::vector<std::string>& command);
    ~TChildProcess();
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    bool Started() const { return FPid > 0; }
    // The next line of its output without the line end; empty when it printed none within
    // Wait or ended.
    std::string ReadLine(std::chrono::milliseconds wait);
    // Writes Line and a line end to its standard input.
    bool WriteLine(const std::string& line);

private:
    pid_t FPid = -1;
    int FOutput = -1;
    int FInput = -1;
    std::string FPending;
};
