// vidmora: the screen recorder's window and tray menu.
#include "app/codec_dialogs.h"
#include "app/main_window.h"
#include "app/message_boxes.h"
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
    const TInstanceLock lock(
        InstanceLockName(QCoreApplication::applicationFilePath().toStdString()));
    if (!lock.Acquired()) {
        const QString text = QStringLiteral("This program already run in memory.");
        std::cerr << "vidmora: " << text.toStdString() << std::endl;
        ShowMessage(nullptr, text);
        return 0;
    }
    SetApplicationTitle(QStringLiteral("Vidmora Screen"));
    QApplication::setQuitOnLastWindowClosed(false);
    ReplayPendingDeletions();
    InstallCodecDialogs();

    TfrmMain mainWindow;
    mainWindow.show();
    // A kill, Ctrl+C or the end of the session keeps a recording, as Exit does.
    TEndSignals endSignals;
    endSignals.OnSignal = [&mainWindow](int) { mainWindow.QuitKeepingRecording(); };
    mainWindow.RecoverEarlierRecordings();
    try {
        return QApplication::exec();
    } catch (...) {
        return 0;
    }
}
