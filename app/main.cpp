// vidmora: the screen recorder's window and tray menu.
#include "app/codec_dialogs.h"
#include "app/instance_call.h"
#include "app/main_window.h"
#include "app/message_boxes.h"
#include "app/settings_store.h"
#include "engine/temp_files.h"
#include "platform/core/end_signals.h"
#include "platform/core/instance_lock.h"

#include <QApplication>
#include <iostream>

using namespace vidmora;

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(VIDMORA_VERSION));
    SetApplicationTitle(QStringLiteral("Vidmora"));

    // Held until the process ends; the system lets go of it however the process ends.
    const std::string lockName =
        InstanceLockName(QCoreApplication::applicationFilePath().toStdString());
    const TInstanceLock lock(lockName);
    const QString callPath = InstanceCallPath(lockName, InstanceLockFolder());
    if (!lock.Acquired()) {
        // The running copy brings its window forward, and this one says why it ends.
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
    const TInstanceCalls calls(callPath, [&mainWindow] { mainWindow.RestoreMainWindow(); });
    mainWindow.RecoverEarlierRecordings();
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
