// SPDX-License-Identifier: GPL-3.0-or-later
// On a desktop without a tray nothing could bring a hidden window back: closing the window
// ends the program. The test display of this program has no tray host.
#include "program_process.h"

#include <gtest/gtest.h>

namespace {

class ClosingWithoutTray : public TProgramTest {};

} // namespace

TEST_F(ClosingWithoutTray, ClosingTheWindowEndsTheProgram) {
    QProcess& program = Start();
    const std::optional<TXWindow> window =
        WaitForWindow(program.processId(), "Vidmora Screen", false);
    // The start-up hint, which says so.
    const std::optional<TXWindow> hint = WaitForWindow(program.processId(), "Vidmora Screen", true);
    ASSERT_TRUE(window && hint);
    CloseWindow(*hint);
    ASSERT_TRUE(WaitFor([&] { return !Viewable(*hint); }));
    ASSERT_TRUE(Viewable(*window));
    CloseWindow(*window);
    ASSERT_TRUE(program.waitForFinished(15000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}
