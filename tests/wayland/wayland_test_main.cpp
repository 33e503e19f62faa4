// SPDX-License-Identifier: GPL-3.0-or-later
// The Wayland tests run inside the private Wayland desktop that scripts/test starts: the file
// in $VIDMORA_WAYLAND_SESSION gives its environment (one NAME=value a line). The desktop runs
// as an unprivileged user (its compositor refuses root), and so do these tests: started as
// root, the program starts itself again as that user ($VIDMORA_WAYLAND_UID and _GID).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The desktop's environment, and no X display: what runs here sees Wayland only.
void TakeSessionEnvironment(const char* fileName) {
    unsetenv("DISPLAY");
    std::ifstream file(fileName);
    for (std::string line; std::getline(file, line);)
        if (const std::size_t equals = line.find('='); equals != std::string::npos)
            setenv(line.substr(0, equals).c_str(), line.substr(equals + 1).c_str(), 1);
}

void RunAsTheSessionUser(char** argv) {
    const char* uid = std::getenv("VIDMORA_WAYLAND_UID");
    const char* gid = std::getenv("VIDMORA_WAYLAND_GID");
    if (getuid() != 0 || !uid || !gid) return;
    std::vector<std::string> command = {"setpriv", std::string("--reuid=") + uid,
                                        std::string("--regid=") + gid, "--clear-groups", "--"};
    for (char** argument = argv; *argument; ++argument)
        command.emplace_back(*argument);
    std::vector<char*> arguments;
    for (std::string& part : command)
        arguments.push_back(part.data());
    arguments.push_back(nullptr);
    execvp("setpriv", arguments.data());
}

} // namespace

int main(int argc, char** argv) {
    if (const char* session = std::getenv("VIDMORA_WAYLAND_SESSION"); session && *session) {
        TakeSessionEnvironment(session);
        RunAsTheSessionUser(argv);
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
