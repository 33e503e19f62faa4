// SPDX-License-Identifier: GPL-3.0-or-later
// Where the demo overlay finds its logo, and what it says when there is none.
#include "engine/demo_overlay.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vidmora;

// Runs the logo lookup three times in one process, with the desktop's data folders redirected into
// a temporary folder: twice while no logo exists there, then once after one is copied in. The
// order matters, since the notice is expected from the first two calls together only once.
TEST(DemoLogo, AMissingLogoIsToldOnceAndOneInTheDesktopsDataFolderIsFound) {
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    // This folder is never created, so a logo installed on the machine cannot be found through the
    // system-wide data folders.
    qputenv("XDG_DATA_DIRS", (data.path() + "/none").toUtf8());
    // Neither the test program's folder nor its ../share/vidmora holds a logo.
    for (const QString& folder : {QCoreApplication::applicationDirPath(),
                                  QCoreApplication::applicationDirPath() + "/../share/vidmora"})
        ASSERT_FALSE(QFileInfo::exists(folder + "/Logo.bmp")) << folder.toStdString();

    testing::internal::CaptureStderr();
    EXPECT_EQ(DemoLogoFile(), QString());
    EXPECT_EQ(DemoLogoFile(), QString());
    const std::string told = testing::internal::GetCapturedStderr();
    const std::string message = "the overlay is drawn without its logo";
    const auto first = told.find(message);
    ASSERT_NE(first, std::string::npos) << told;
    EXPECT_EQ(told.find(message, first + 1), std::string::npos) << "told more than once: " << told;
    EXPECT_NE(told.find(data.path().toStdString() + "/vidmora"), std::string::npos)
        << "the folders looked in are named: " << told;

    // The folder has to exist first, because QFile::copy does not create it. Finding the logo now
    // also proves that the earlier misses were not remembered.
    ASSERT_TRUE(QDir(data.path()).mkpath("vidmora"));
    ASSERT_TRUE(QFile::copy(LOGO_FILE, data.path() + "/vidmora/Logo.bmp"));
    EXPECT_EQ(DemoLogoFile(), data.path() + "/vidmora/Logo.bmp");
}
