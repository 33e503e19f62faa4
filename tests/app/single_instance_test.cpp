// SPDX-License-Identifier: GPL-3.0-or-later
// One running copy of the program at a time: the lock and the program itself, started as
// separate processes on the test display.
#include "app/instance_call.h"
#include "other_user.h"
#include "platform/core/instance_lock.h"
#include "program_process.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <signal.h>
#include <sys/stat.h>

using namespace vidmora;

namespace {

class SingleInstance : public TProgramTest {
protected:
    // The process shows "Vidmora Screen": it runs as the only instance.
    static void ExpectRunning(QProcess& process) {
        EXPECT_TRUE(WaitForWindow(process.processId(), "Vidmora Screen").has_value());
        EXPECT_EQ(process.state(), QProcess::Running);
    }

    // The process shows the refusal under the title "Vidmora" and ends once it is closed.
    static void ExpectRefused(QProcess& process) {
        const std::optional<TXWindow> box = WaitForWindow(process.processId(), "Vidmora");
        ASSERT_TRUE(box.has_value());
        EXPECT_EQ(process.state(), QProcess::Running) << "the message waits for the user";
        CloseWindow(*box);
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitCode(), 0);
        EXPECT_TRUE(process.readAllStandardError().contains("This program already run in memory."));
    }

    // A second start brings the hidden window of the running copy back, visible and with the
    // focus, and is refused as ever.
    void ExpectSecondStartBringsForward(TXWindow window) {
        ASSERT_NE(window, 0u);
        TFocusWatch focus(window);
        QProcess& second = Start();
        ExpectRefused(second);
        EXPECT_TRUE(Viewable(window));
        EXPECT_TRUE(focus.Focused());
    }
};

} // namespace

TEST(InstanceLock, NameIsTheUpperCasedFileName) {
    const std::pair<std::string, std::string> cases[] = {
        {"/usr/bin/vidmora", "VIDMORA"},
        {"/opt/Vidmora/Vidmora.exe", "VIDMORA.EXE"},
        {"relative/vidMora-2_b", "VIDMORA-2_B"},
        {"/home/anna/bin/vidmoraé", "VIDMORAé"},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(InstanceLockName(path), name) << path;
}

TEST(InstanceLock, HeldUntilItsOwnerLetsGo) {
    QTemporaryDir folder;
    auto first = std::make_unique<TInstanceLock>("VIDMORA", folder.path().toStdString());
    EXPECT_TRUE(first->Acquired());
    EXPECT_FALSE(TInstanceLock("VIDMORA", folder.path().toStdString()).Acquired());
    EXPECT_TRUE(TInstanceLock("VIDMORA-COPY", folder.path().toStdString()).Acquired());
    first.reset();
    EXPECT_TRUE(TInstanceLock("VIDMORA", folder.path().toStdString()).Acquired());
    // Where no lock file can be made, the program runs.
    EXPECT_TRUE(TInstanceLock("VIDMORA", "/nonexistent/folder").Acquired());
}

// Without $XDG_RUNTIME_DIR the lock lives in a folder of the temporary folder: one that another
// user made first (open to all, holding a lock they hold) or made a link is passed by for a
// folder of the user's alone, which every copy of the program finds.
TEST(InstanceLock, AnotherUsersFolderIsNotTheLocksFolder) {
    const TOtherUser other;
    if (!other.Made()) GTEST_SKIP() << "no second user (needs root)";
    QTemporaryDir temporary;
    const std::string shared = temporary.path().toStdString();
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const std::string base = shared + "/vidmora-locks-" + std::to_string(::getuid());
    std::string sleeper;
    ASSERT_EQ(
        other.Run("mkdir -m 0777 " + base + " " + base + ".theirs && ln -s " + base + ".theirs " +
                      base + ".1 && { (exec 9>" + base +
                      "/VIDMORA.lock && flock 9 && exec sleep 60) >/dev/null 2>&1 & echo $!; }",
                  &sleeper),
        0);
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    const std::string folder = InstanceLockFolder(shared);
    EXPECT_EQ(InstanceLockFolder(shared), folder);
    qputenv("XDG_RUNTIME_DIR", runtime);
    // Gone before the user is removed.
    ::kill(std::stoi(sleeper), SIGTERM);
    EXPECT_TRUE(WaitFor([&sleeper] { return ::kill(std::stoi(sleeper), 0) != 0; }, 5000));

    EXPECT_EQ(folder, base + ".2");
    struct stat status {};
    ASSERT_EQ(::lstat(folder.c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    EXPECT_EQ(status.st_uid, ::getuid());
    EXPECT_TRUE(TInstanceLock("VIDMORA", folder).Acquired());
    EXPECT_TRUE(std::filesystem::is_empty(base + ".theirs"));
}

TEST_F(SingleInstance, SecondStartIsRefusedAndTheFirstGoesOn) {
    QProcess& first = Start();
    ExpectRunning(first);
    QProcess& second = Start();
    ExpectRefused(second);
    // The same file name in another folder, in other letters' case, is the same program.
    QProcess& copy = Start(CopyAs("VidMora"));
    ExpectRefused(copy);
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(SingleInstance, CopyUnderAnotherNameRuns) {
    QProcess& first = Start();
    ExpectRunning(first);
    QProcess& other = Start(CopyAs("vidmora-copy"));
    ExpectRunning(other);
}

TEST_F(SingleInstance, NewStartAfterTheFirstEnded) {
    QProcess& first = Start();
    ExpectRunning(first);
    ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
    ASSERT_TRUE(first.waitForFinished(5000));
    QProcess& next = Start();
    ExpectRunning(next);
}

TEST_F(SingleInstance, SecondStartBringsTheFirstForward) {
    QProcess& first = Start();
    ExpectSecondStartBringsForward(HiddenMainWindow(first));
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(SingleInstance, KilledFirstLeavesNothingThatStopsTheNextFromBeingCalled) {
    QProcess& first = Start();
    ExpectRunning(first);
    ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
    ASSERT_TRUE(first.waitForFinished(5000));
    EXPECT_TRUE(QFileInfo::exists(InstanceCallPath("VIDMORA", InstanceLockFolder())))
        << "the killed copy's socket is left behind";
    QProcess& next = Start();
    ExpectSecondStartBringsForward(HiddenMainWindow(next));
}
