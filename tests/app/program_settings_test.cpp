// SPDX-License-Identifier: GPL-3.0-or-later
// The program keeps its settings in the user's configuration folder: stored as it ends,
// loaded as it starts.
#include "program_process.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

class ProgramSettings : public TProgramTest {
protected:
    // Starts the program and ends it once it has started, as "Exit" does: closing the window
    // hides it into the tray, and closing it there ends the program.
    void RunOnce() {
        QProcess& program = Start();
        const TXWindow window = HiddenMainWindow(program);
        ASSERT_NE(window, 0u);
        CloseWindow(window);
        ASSERT_TRUE(program.waitForFinished(15000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
    }

    QString StoreFile() const { return ConfigFolder() + "/vidmora/vidmora.conf"; }
};

} // namespace

TEST_F(ProgramSettings, StoredAsTheProgramEndsAndLoadedAtTheNextStart) {
    RunOnce();
    {
        QSettings stored(StoreFile(), QSettings::IniFormat);
        EXPECT_EQ(stored.value("Window/RegionType").toString(), "4");
        EXPECT_EQ(stored.value("Window/TimeLimitOn").toString(), "true");
        EXPECT_EQ(stored.value("Options/KeyFramesEvery").toString(), "300");
        EXPECT_EQ(stored.value("Effects/Sepia").toString(), "false");
        // A user's changes, as if made in the window.
        stored.setValue("Window/RegionType", 3);
        stored.setValue("Window/AreaWidth", 640);
        stored.setValue("Window/TimeLimitOn", false);
        stored.setValue("Window/StorageFolder", FHome.path() + "/clips/");
        stored.setValue("Options/KeyFramesEvery", 77);
        stored.setValue("Effects/Sepia", true);
    }
    ASSERT_TRUE(QDir().mkpath(FHome.path() + "/clips/"));

    // Loaded after the window's own start values, and stored again at the end.
    RunOnce();
    QSettings stored(StoreFile(), QSettings::IniFormat);
    EXPECT_EQ(stored.value("Window/RegionType").toString(), "3");
    EXPECT_EQ(stored.value("Window/AreaWidth").toString(), "640");
    EXPECT_EQ(stored.value("Window/TimeLimitOn").toString(), "false");
    EXPECT_EQ(stored.value("Window/StorageFolder").toString(), FHome.path() + "/clips/");
    EXPECT_EQ(stored.value("Options/KeyFramesEvery").toString(), "77");
    EXPECT_EQ(stored.value("Effects/Sepia").toString(), "true");
}

// A signal ends the program in order (its settings stored), whether its window shows or
// hides in the tray: no window may refuse to close on the way out.
TEST_F(ProgramSettings, ASignalEndsTheProgramWhateverItsWindowDoes) {
    const struct {
        const char* What;
        bool Hidden;
    } cases[] = {{"shown", false},
                 {"shown again", false},
                 {"shown once more", false},
                 {"hidden in the tray", true}};
    for (const auto& window : cases) {
        SCOPED_TRACE(window.What);
        QFile::remove(StoreFile());
        QProcess& program = Start();
        if (window.Hidden)
            ASSERT_NE(HiddenMainWindow(program), 0u);
        else
            ASSERT_TRUE(WaitForWindow(program.processId(), "Vidmora Screen", false));
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        ASSERT_TRUE(program.waitForFinished(15000)) << "the program did not end";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_TRUE(QFile::exists(StoreFile()));
    }
}

// A settings file that is a link is written through to a regular file; a pipe, a device, a
// folder or a link to one is neither read nor written (a message says so), and the program
// starts and ends as usual.
TEST_F(ProgramSettings, ASettingsFileThatIsNoFileIsLeftAlone) {
    const QString folder = ConfigFolder() + "/vidmora";
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::string store = StoreFile().toStdString();
    const std::string real = (FHome.path() + "/real.conf").toStdString();
    std::filesystem::create_symlink(real, store);
    { std::ofstream(real) << "[Window]\nAreaWidth=640\n"; }
    RunOnce();
    EXPECT_EQ(std::filesystem::read_symlink(store), real);
    EXPECT_EQ(QSettings(QString::fromStdString(real), QSettings::IniFormat)
                  .value("Options/KeyFramesEvery")
                  .toString(),
              "300");
    std::filesystem::remove(store);

    const std::string fifo = (FHome.path() + "/pipe").toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string inside = (FHome.path() + "/folder").toStdString();
    std::filesystem::create_directory(inside);
    for (const auto& [what, linkTo] :
         std::vector<std::pair<std::string, std::string>>{{"a pipe", ""},
                                                          {"a link to /dev/zero", "/dev/zero"},
                                                          {"a link to a pipe", fifo},
                                                          {"a link to a folder", inside}}) {
        SCOPED_TRACE(what);
        if (linkTo.empty())
            ASSERT_EQ(::mkfifo(store.c_str(), 0600), 0);
        else
            std::filesystem::create_symlink(linkTo, store);
        QProcess& program = Start();
        ASSERT_TRUE(WaitForWindow(program.processId(), "Vidmora Screen", true, 5000));
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        ASSERT_TRUE(program.waitForFinished(5000));
        EXPECT_TRUE(program.readAllStandardError().contains("the settings are not loaded"));
        if (linkTo.empty())
            EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(store)));
        else
            EXPECT_EQ(std::filesystem::read_symlink(store), linkTo);
        std::filesystem::remove(store);
    }
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/zero"));
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_TRUE(std::filesystem::is_empty(inside));
}
