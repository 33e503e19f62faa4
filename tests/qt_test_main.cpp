// SPDX-License-Identifier: GPL-3.0-or-later
// Test programs whose code draws text run their tests inside a Qt GUI application; it needs
// no screen of its own.
#include <QGuiApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
