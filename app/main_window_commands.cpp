// The commands of the main window and its tray menu, the two window timers, and closing
// into the tray.
#include "app/about_form.h"
#include "app/effects_dialog.h"
#include "app/file_naming.h"
#include "app/file_type_box.h"
#include "app/help_window.h"
#include "app/main_window.h"
#include "app/message_boxes.h"
#include "app/option_dialog.h"
#include "app/radio_group.h"
#include "engine/file_names.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDateTime>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrl>

namespace vidmora {

// Ties controls to member functions through two tables, so a new command needs one more pair.
// THandler fixes the form: a handler listed here takes nothing and returns nothing. Must run after
// the Build methods and after the timers are made, as their pointers are read here.
void TfrmMain::ConnectCommands() {
    using THandler = void (TfrmMain::*)();
    const std::pair<QPushButton*, THandler> buttons[] = {
        {startRecording, &TfrmMain::startRecordingClicked},
        {stopRecording, &TfrmMain::stopRecordingClicked},
        {pauseOrResume, &TfrmMain::pauseOrResumeClicked},
        {stopAndClose, &TfrmMain::stopAndCloseClicked},
        {openLastRecording, &TfrmMain::openLastRecordingClicked},
        {cancelSaving, &TfrmMain::cancelSavingClicked},
        {openAbout, &TfrmMain::showAbout},
        {openAvOptions, &TfrmMain::showAvOptions},
        {openEffects, &TfrmMain::openEffectsClicked},
    };
    // The copy in handler = handler is needed: C++17 does not let a lambda capture a structured
    // binding by its plain name, and the binding ends with each turn of the loop.
    for (const auto& [button, handler] : buttons)
        connect(button, &QPushButton::clicked, this,
                [this, handler = handler] { (this->*handler)(); });
    // Items of the main menu and of the tray menu that share a handler.
    const std::pair<QAction*, THandler> items[] = {
        {minimizeToTray, &TfrmMain::closeWindowTriggered},
        {trayExit, &TfrmMain::closeWindowTriggered},
        {menuRecordArea, &TfrmMain::recordAreaTriggered},
        {trayRecordArea, &TfrmMain::recordAreaTriggered},
        {menuRecordScreen, &TfrmMain::recordScreenTriggered},
        {trayRecordScreen, &TfrmMain::recordScreenTriggered},
        {menuRecordWindow, &TfrmMain::recordWindowTriggered},
        {trayRecordWindow, &TfrmMain::recordWindowTriggered},
        {menuOpenEffects, &TfrmMain::openEffectsClicked},
        {trayOpenEffects, &TfrmMain::openEffectsClicked},
        {menuStopRecording, &TfrmMain::stopRecordingTriggered},
        {trayStopRecording, &TfrmMain::stopRecordingTriggered},
        {trayPauseOrResume, &TfrmMain::pauseOrResumeClicked},
        {openGuide, &TfrmMain::openGuideTriggered},
        {openCommentPage, &TfrmMain::openCommentPageTriggered},
        {menuAbout, &TfrmMain::showAbout},
        {trayOpenLastRecording, &TfrmMain::openLastRecordingClicked},
        {trayShowWindow, &TfrmMain::showWindowTriggered},
    };
    for (const auto& [item, handler] : items)
        connect(item, &QAction::triggered, this, [this, handler = handler] { (this->*handler)(); });
    // The menu opens on a left click as well as on a right click.
    connect(trayIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger) trayMenu->popup(QCursor::pos());
            });
    connect(trayIcon, &QSystemTrayIcon::messageClicked, this, [this] {
        if (!FSavedFile.isEmpty())
            QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(FSavedFile).absolutePath()));
    });
    connect(startupHintTimer, &QTimer::timeout, this, [this] { showStartupHint(); });
    connect(elapsedTimeTimer, &QTimer::timeout, this, [this] { showElapsedTimeInTray(); });
    // Polls instead of waiting for the thread: a recording thread may be held in InGuiThread until
    // the GUI thread has run its task, so a blocking wait here could leave both stuck.
    connect(runEndTimer, &QTimer::timeout, this, [this] {
        if (!FOrvane->ThreadRunning()) QApplication::quit();
    });
}

// True enables the six start items and disables the two stop items; false does the reverse.
void TfrmMain::SetRecordItemsEnabled(bool enabled) {
    for (QAction* item : {menuRecordArea, menuRecordScreen, menuRecordWindow, trayRecordArea,
                          trayRecordScreen, trayRecordWindow})
        item->setEnabled(enabled);
    menuStopRecording->setEnabled(!enabled);
    trayStopRecording->setEnabled(!enabled);
}

void TfrmMain::startRecordingClicked() {
    const std::string storage = storageFolder->text().toStdString();
    // The name is made from the time of the click, before the recorder is asked to start, and kept
    // because openLastRecordingClicked opens it later.
    FLastFile = CaptureFileName(FolderPart(storage), QDateTime::currentDateTime(),
                                ContainerExtension(ChosenContainer(*fileType)));
    if (!storage.empty()) FOrvane->StartRecording(FLastFile);
    SetRecordItemsEnabled(false);
}

void TfrmMain::stopRecordingClicked() {
    // The check lets this be called when the recording has already ended, as recordingStopped may
    // do; the menu items are reset either way.
    if (FOrvane->Recording()) FOrvane->StopRecording();
    SetRecordItemsEnabled(true);
}

void TfrmMain::recordAreaTriggered() {
    ShowMessage(this, QStringLiteral("Select the area in the LEFT screen, then recording will "
                                     "start.  Right click the icon in "
                                     "the taskbar to stop."));
    // Item 1 is the free hand region. It is chosen before the start, since startRecordingClicked
    // hands the recorder a file name and no region.
    regionType->SetItemIndex(1);
    startRecordingClicked();
}

void TfrmMain::recordScreenTriggered() {
    ShowMessage(this, QStringLiteral("You are now recording the left screen.  Right click the icon "
                                     "in the taskbar to stop."));
    regionType->SetItemIndex(4);
    startRecordingClicked();
}

void TfrmMain::recordWindowTriggered() {
    ShowMessage(this, QStringLiteral("Point at the window to record and click it, then recording "
                                     "will start.  Esc cancels; right click the icon in the "
                                     "taskbar to stop."));
    regionType->SetItemIndex(0);
    startRecordingClicked();
}

void TfrmMain::pauseOrResumeClicked() {
    if (!FOrvane->Recording()) return;
    // Relies on Recording() holding during a pause too; otherwise the line above would return and
    // a paused recording could not be resumed here.
    if (FOrvane->Paused())
        FOrvane->ResumeRecording();
    else
        FOrvane->PauseRecording();
}

void TfrmMain::stopAndCloseClicked() {
    if (FOrvane->Previewing()) FOrvane->SetPreview(false);
    if (FOrvane->Recording()) FOrvane->StopRecording();
    // Whether this ends the program is decided in closeEvent: an open window only goes to the tray
    // or, without one, to the taskbar.
    close();
}

void TfrmMain::openLastRecordingClicked() {
    const QString file = QString::fromStdString(FLastFile);
    // Returns without a message when no recording has been named yet or its file does not exist.
    if (file.isEmpty() || !QFileInfo(file).isFile()) return;
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
        ShowMessage(this, QStringLiteral("No program could be started to play %1.").arg(file));
}

void TfrmMain::showAvOptions() {
    FOptions->show();
    FOptions->raise();
    FOptions->activateWindow();
}

void TfrmMain::openEffectsClicked() {
    FFilterEffects->exec();
}

void TfrmMain::showWindowTriggered() {
    RestoreMainWindow();
}

void TfrmMain::closeWindowTriggered() {
    close();
}

void TfrmMain::showAbout() {
    FAboutForm->ShowCentred();
}

void TfrmMain::openGuideTriggered() {
    FHelpWindow->ShowPage(THelpWindow::GuidePage());
}

void TfrmMain::openCommentPageTriggered() {
    FHelpWindow->ShowPage(THelpWindow::CommentPage());
}

void TfrmMain::recordingStopped() {
    stopRecordingClicked();
    // A program on its way out does not wait for the user.
    if (!FQuitting) ShowMessage(this, QStringLiteral("Recording stopped"));
}

// The added text describes what closeEvent and HideToTray do without a tray, so it must change
// together with them.
QString TfrmMain::StartupHint(bool trayAvailable) {
    QString hint = QStringLiteral(
        "Use the Icon in your tray to Start/Stop the capture.\nAudio will use your default mic.");
    if (!trayAvailable)
        hint += QStringLiteral(
            "\n\nThere is no tray on this desktop: the window stays in the taskbar, closing it "
            "minimises it, and closing it from the taskbar while it is minimised ends the "
            "program.");
    return hint;
}

void TfrmMain::showStartupHint() {
    // Stopped before the message appears: a box that runs its own event loop would let the timer
    // tick again and open a second hint.
    startupHintTimer->stop();
    ShowMessage(this, StartupHint(QSystemTrayIcon::isSystemTrayAvailable()));
    showMinimized();
}

void TfrmMain::ShowRecordingState() {
    const TRecordingState state = RecordingStateOf(*FOrvane);
    // This runs each second, so the icon is set only when the state differs from the one shown
    // last.
    if (state != FIconState) trayIcon->setIcon(RecordingStateIcon(windowIcon(), state));
    FIconState = state;
    // Idle resets the tooltip but leaves the status text alone, so what it last said stays
    // readable.
    if (state == TRecordingState::Idle) {
        trayIcon->setToolTip(QStringLiteral("Vidmora Screen 1"));
        return;
    }
    const QString text = RecordingStateText(state, FOrvane->Elapsed());
    trayIcon->setToolTip(text);
    const QString file = QString::fromStdString(FOrvane->TargetFileName());
    statusLabel->setEnabled(true);
    statusLabel->setText(text + QStringLiteral(" - ") + QFileInfo(file).fileName());
    statusLabel->setToolTip(file);
}

void TfrmMain::showElapsedTimeInTray() {
    // The one-second timer calls this method, which also keeps the time in the tooltip and the
    // status text moving.
    ShowRecordingState();
    trayElapsedTime->setText(FOrvane->Recording()
                                 ? QStringLiteral("- - - ") +
                                       QString::fromStdString(FOrvane->ElapsedTimeText()) +
                                       QStringLiteral("- - - ")
                                 : QStringLiteral("- - - - - - - - - -"));
}

void TfrmMain::RestoreMainWindow() {
    showNormal();
    raise();
    activateWindow();
    FMainWindowHidden = false;
}

void TfrmMain::HideToTray() {
    // Without a tray the window could not be brought back: it goes to the taskbar instead.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return showMinimized();
    hide();
    // From now on closeEvent takes a close as the end of the program, until showEvent or
    // RestoreMainWindow clears the flag.
    FMainWindowHidden = true;
}

// The flag is set first, so that recordingStopped shows no message and closeEvent refuses nothing
// from here on. If the recorder's thread has already ended, the program quits at once; otherwise
// runEndTimer watches for its end. A second call repeats the checks and at most restarts the
// timer.
void TfrmMain::QuitKeepingRecording() {
    FQuitting = true;
    if (FOrvane->Recording()) FOrvane->StopRecording();
    if (!FOrvane->ThreadRunning()) return QApplication::quit();
    runEndTimer->start();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    // Qt asks every window to close when the program quits; on the way out none refuses.
    if (FQuitting) return event->accept();
    // Without a tray the first close minimises the window through HideToTray, and a close while it
    // is minimised ends the program.
    const bool endWithoutTray = !QSystemTrayIcon::isSystemTrayAvailable() && isMinimized();
    if (FMainWindowHidden || endWithoutTray) {
        event->accept();
        // The window closes at once, yet the event loop goes on until the thread is done, because
        // main turns off quitting with the last window.
        QuitKeepingRecording();
        return;
    }
    event->ignore();
    HideToTray();
}

// Clears the flag however the window comes back, so that closing an open window hides it again
// instead of ending the program.
void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    FMainWindowHidden = false;
}

} // namespace vidmora
