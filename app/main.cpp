// SPDX-License-Identifier: GPL-3.0-or-later
// vidmora: the screen recorder's window and tray menu.
#include "app/codec_dialogs.h"
#include "app/instance_call.h"
#include "app/main_window.h"
#include "app/message_boxes.h"
#include "app/program_icon.h"
#include "app/settings_store.h"
#include "engine/temp_files.h"
#include "platform/core/end_signals.h"
#include "platform/core/instance_lock.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <iostream>
#include <string_view>

using namespace vidmora;

namespace {

constexpr const char* UsageText =
    "Usage: vidmora [options]\n"
    "\n"
    "Opens the window of Vidmora Screen, a screen recorder for X11 and Wayland desktops, and\n"
    "puts its icon into the desktop's tray. A second start brings the running copy's window\n"
    "forward.\n"
    "\n"
    "Options:\n"
    "  --record           start recording at once, as the Start Record button does (a copy\n"
    "                     that runs already starts it)\n"
    "  --help             show this text and exit\n"
    "  --version          show the version and exit\n"
    "\n"
    "Qt's options for programs with windows apply too, among them -platform NAME (xcb or\n"
    "wayland) and -display DISPLAY.\n";

} // namespace

int main(int argc, char** argv) {
    // Answered before the window system is reached, so that they work without a display.
    bool record = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--record") record = true;
        if (argument == "--version") {
            std::cout << "vidmora " VIDMORA_VERSION "\n";
            return 0;
        }
        if (argument == "--help") {
            std::cout << UsageText;
            return 0;
        }
    }
    // Wayland compositors and the notification service tie the windows and notices to the
    // desktop entry of this name.
    QGuiApplication::setDesktopFileName(ApplicationId());
    QApplication application(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(VIDMORA_VERSION));
    SetApplicationTitle(QStringLiteral("Vidmora"));

    // Held until the process ends; the system lets go of it however the process ends.
    const std::string lockName =
        InstanceLockName(QCoreApplication::applicationFilePath().toStdString());
    const TInstanceLock lock(lockName);
    const QString callPath = InstanceCallPath(lockName, InstanceLockFolder());
    if (!lock.Acquired()) {
        // The running copy brings its window forward (or records), and this one says why it
        // ends unless it only passed the recording on.
        if (record && CallRunningInstance(callPath, TInstanceRequest::Record)) return 0;
        CallRunningInstance(callPath);
        const QString text = QStringLiteral("This program already run in memory.");
        std::cerr << "vidmora: " << text.toStdString() << std::endl;
        ShowMessage(nullptr, text);
        return 0;
    }
    SetApplicationTitle(QStringLiteral("Vidmora Screen"));
    QApplication::setQuitOnLastWindowClosed(false);
    ReplayPendingDeletions();
    InstallCodecDialogs();

    // A kill, Ctrl+C or the end of the session keeps a recording, as Exit does. The signals
    // are taken before the window shows, so one sent as soon as it is seen is not lost; they
    // are handed on only once the event loop runs.
    TEndSignals endSignals;
    TfrmMain mainWindow;
    endSignals.OnSignal = [&mainWindow](int) { mainWindow.QuitKeepingRecording(); };
    mainWindow.show();
    mainWindow.Settings().Load();
    // As the Start Record button does, with the window's settings; not while one runs.
    const auto recordScreen = [&mainWindow] {
        if (mainWindow.startRecording->isEnabled()) mainWindow.startRecording->click();
    };
    const TInstanceCalls calls(callPath, [&](TInstanceRequest request) {
        if (request == TInstanceRequest::Record)
            recordScreen();
        else
            mainWindow.RestoreMainWindow();
    });
    mainWindow.RecoverEarlierRecordings();
    if (record) QTimer::singleShot(0, &mainWindow, recordScreen);
    int status = 0;
    try {
        status = QApplication::exec();
    } catch (...) {
    }
    // Every way out ends the event loop here: Exit and the end signals through
    // QuitKeepingRecording.
    mainWindow.Settings().Store();
    return status;
}
