// SPDX-License-Identifier: GPL-3.0-or-later
// Test programs that show real windows run their tests inside a Qt widgets application on the
// X display. Without one they still start (off screen), so that their tests can skip.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
