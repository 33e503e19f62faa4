// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/diagnostic_log.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

using namespace vidmora;
namespace fs = std::filesystem;

// The log lives in the user's state folder, for the user alone, and stays a few hundred kB:
// past its size it becomes the one before and a new one begins.
TEST(DiagnosticLog, IsTheUsersAloneAndTakesTurns) {
    QTemporaryDir state;
    const QByteArray before = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", state.path().toLocal8Bit());
    const std::string log = state.filePath("vidmora/vidmora.log").toStdString();
    EXPECT_EQ(DiagnosticLogPath(), log);

    const std::string line(1000, 'x');
    for (int i = 0; i < 300; ++i)
        LogDiagnostic(std::to_string(i) + " " + line);
    LogDiagnostic("the last line");
    EXPECT_EQ(fs::status(state.filePath("vidmora").toStdString()).permissions(),
              fs::perms::owner_all);
    EXPECT_EQ(fs::status(log).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(fs::exists(log + ".1"));
    EXPECT_LE(fs::file_size(log + ".1"), 256u * 1024 + 2048);
    EXPECT_LT(fs::file_size(log), fs::file_size(log + ".1"));
    std::ifstream in(log);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(text.find("the last line\n"), std::string::npos);
    EXPECT_EQ(text.find("] 0 " + line), std::string::npos) << "the first lines went on";
    qputenv("XDG_STATE_HOME", before);
}
