// SPDX-License-Identifier: GPL-3.0-or-later
#include "app_fixture.h"

#include "app/codec_dialogs.h"
#include "app/message_boxes.h"
#include "app/settings_store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

// Gives the tests a main window under a private home folder, automatic answers to message boxes, a
// wait that keeps Qt's events running, and screenshots. The answerer works from a timer, so it
// reaches a box while the code that opened it is still inside the box's own event loop. The
// fixture redirects the environment before it builds the window and puts it back after the window
// is gone.
TMessageBoxAnswerer::TMessageBoxAnswerer() {
    FTimer.setInterval(10);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Poll(); });
    FTimer.start();
}

QStringList TMessageBoxAnswerer::Texts() const {
    QStringList texts;
    for (const TShown& shown : FShown)
        texts << shown.Text;
    return texts;
}

void TMessageBoxAnswerer::Poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    // A box held open by AnswerWhen is met again at every poll; FSeen keeps it from being recorded
    // and told to OnShown more than once.
    if (FSeen != box) {
        FSeen = box;
        FShown.push_back({box->windowTitle(), box->text()});
        if (OnShown) OnShown(*box);
    }
    if (AnswerWhen && !AnswerWhen()) return;
    // Forgotten before the click, so the same box object counts as new when it is shown again.
    FSeen = nullptr;
    QAbstractButton* button = box->button(Answer);
    if (!button) button = box->button(QMessageBox::Ok);
    button->click();
}

TMainWindowFixture::TMainWindowFixture()
    : FOldHome(qgetenv("HOME")), FOldConfig(qgetenv("XDG_CONFIG_HOME")) {
    // The default storage folder is made under the home folder, the settings file in its
    // configuration folder.
    qputenv("HOME", FHome.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", ConfigFolder().toUtf8());
    vidmora::SetApplicationTitle("Vidmora Screen");
    vidmora::InstallCodecDialogs();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, ConfigFolder());
    StartWindow(false);
}

TMainWindowFixture::~TMainWindowFixture() {
    // The window goes first, while the private folders are still in force, so nothing it does on
    // its way out touches the user's own settings.
    FForm.reset();
    qputenv("HOME", FOldHome);
    qputenv("XDG_CONFIG_HOME", FOldConfig);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

void TMainWindowFixture::Restart() {
    FForm.reset();
    StartWindow(true);
}

void TMainWindowFixture::StartWindow(bool loadSettings) {
    FForm = std::make_unique<vidmora::TfrmMain>();
    // Stopped before any event is served, so the hint's timer has no chance to fire.
    FForm->startupHintTimer->stop();
    FForm->show();
    if (loadSettings) FForm->Settings().Load();
    QApplication::processEvents();
    QApplication::processEvents();
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        // The condition is tested before the clock, so one that already holds succeeds even with a
        // timeout of 0. The limit is looked at only between rounds; a slow event handler can
        // overrun it.
        if (clock.elapsed() > timeoutMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

QImage TakeScreenshot(const QString& name) {
    QApplication::processEvents();
    const QString file = QStringLiteral(SCREENSHOT_FOLDER "/") + name;
    // execute() blocks until the tool has ended and gives a negative number if it could not start
    // or crashed, so that fails here too. The check does not abort: the caller may still get a
    // null image.
    EXPECT_EQ(QProcess::execute(QStringLiteral("import"),
                                {QStringLiteral("-window"), QStringLiteral("root"), file}),
              0)
        << "import -window root " << file.toStdString();
    QImage screenshot(file);
    EXPECT_FALSE(screenshot.isNull()) << file.toStdString();
    return screenshot;
}
