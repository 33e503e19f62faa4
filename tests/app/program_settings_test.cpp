// The program keeps its settings in the user's configuration folder: stored as it ends,
// loaded as it starts.
#include "program_process.h"

#include <QDir>
#include <QSettings>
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
