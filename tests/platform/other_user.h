// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Another local user of the machine, made for a test and removed after it (needs root).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vidmora {

class TOtherUser {
public:
    TOtherUser() {
        if (geteuid() != 0) return;
        FName = "vidmora-other-" + std::to_string(getpid());
        FMade = Retried("useradd --no-create-home --shell /bin/sh " + FName);
    }
    ~TOtherUser() {
        if (FMade) Retried("userdel " + FName);
    }
    TOtherUser(const TOtherUser&) = delete;
    TOtherUser& operator=(const TOtherUser&) = delete;

    bool Made() const { return FMade; }
    const std::string& Name() const { return FName; }
    // The exit status of Command (no single quotes in it) run by sh as this user, with its
    // output in Output.
    int Run(const std::string& command, std::string* output = nullptr) const {
        const std::string line = "setpriv --reuid=" + FName + " --regid=" + FName +
                                 " --clear-groups sh -c '" + command + "' 2>&1";
        FILE* pipe = ::popen(line.c_str(), "r");
        if (!pipe) return -1;
        char block[4096];
        std::size_t got;
        while ((got = std::fread(block, 1, sizeof block, pipe)) > 0)
            if (output) output->append(block, got);
        const int status = ::pclose(pipe);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    // Test programs run at once: another one may hold the lock of the user database.
    static bool Retried(const std::string& command) {
        for (int attempt = 0; attempt < 50; ++attempt) {
            if (std::system((command + " 2>/dev/null").c_str()) == 0) return true;
            ::usleep(100000);
        }
        return false;
    }

    std::string FName;
    bool FMade = false;
};

} // namespace vidmora
