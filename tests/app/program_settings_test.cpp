// The program keeps its settings in the user's configuration folder: stored as it ends,
// loaded as it starts.
#include "program_process.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <csignal>
#include <gtest/gtest.h>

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
