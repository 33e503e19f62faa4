// SPDX-License-Identifier: GPL-3.0-or-later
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
#include "app/presets.h"
#include "app/radio_group.h"
#include "engine/file_names.h"
#include "engine/save_target.h"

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

// Every command of the window ends in a handler here, whether it comes from a button, the main
// menu or the tray menu. A start from any of them passes through startRecordingClicked, which
// checks the target, claims a file name, hands it to FOrvane and switches the record and stop
// items. FQuitting, set by QuitKeepingRecording, is the shared sign that the program is leaving:
// closeEvent then accepts and notices stay away. The widgets, menus and timers must exist before
// the connections are made, and a second call would run each command twice.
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
    // The init-capture copies the member pointer into the lambda, which outlives this local table.
    for (const auto& [button, handler] : buttons)
        connect(button, &QPushButton::clicked, this,
                [this, handler = handler] { (this->*handler)(); });
    // Items of the main menu and of the tray menu that share a handler.
    const std::pair<QAction*, THandler> items[] = {
        {minimizeToTray, &TfrmMain::minimizeToTrayTriggered},
        {trayExit, &TfrmMain::QuitKeepingRecording},
        {quitProgram, &TfrmMain::QuitKeepingRecording},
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
        {menuSaveReplay, &TfrmMain::saveReplayTriggered},
        {traySaveReplay, &TfrmMain::saveReplayTriggered},
    };
    for (const auto& [item, handler] : items)
        connect(item, &QAction::triggered, this, [this, handler = handler] { (this->*handler)(); });
    // The menu is read once, so it must be filled by now. The item's text is the key handed to
    // ApplyPreset. A click on customPreset applies nothing.
    for (QAction* preset : presetsMenu->actions())
        if (preset != customPreset && !preset->isSeparator())
            connect(preset, &QAction::triggered, this,
                    [this, name = preset->text()] { presetTriggered(name); });
    // Settings may change between two openings of the menu, so the tick is worked out each time it
    // opens.
    connect(presetsMenu, &QMenu::aboutToShow, this, [this] { ShowCurrentPreset(); });
    // triggered is raised by a user's choice but not by setChecked, so ShowReplayItems can set the
    // ticks without starting or stopping a run.
    for (QAction* replay : {menuReplay, trayReplay})
        connect(replay, &QAction::triggered, this, [this](bool on) { replayToggled(on); });
    // The menu opens on a left click as well as on a right click.
    connect(trayIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger) trayMenu->popup(QCursor::pos());
            });
    // The signal does not tell which notice was clicked, so FSavedFile stands for the last one
    // shown. It is empty after a run notice, and then a click does nothing. The folder is opened,
    // not the recording.
    connect(trayIcon, &QSystemTrayIcon::messageClicked, this, [this] {
        if (!FSavedFile.isEmpty())
            QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(FSavedFile).absolutePath()));
    });
    connect(startupHintTimer, &QTimer::timeout, this, [this] { showStartupHint(); });
    connect(elapsedTimeTimer, &QTimer::timeout, this, [this] { showElapsedTimeInTray(); });
    // Runs only once QuitKeepingRecording has started the timer, and polls until the recording
    // thread has ended.
    connect(runEndTimer, &QTimer::timeout, this, [this] {
        if (!FOrvane->ThreadRunning()) QApplication::quit();
    });
}

// Record and stop items are opposites: enabling one group disables the other, so callers pass true
// when a new start may be offered and false once a start has been taken.
void TfrmMain::SetRecordItemsEnabled(bool enabled) {
    for (QAction* item : {menuRecordArea, menuRecordScreen, menuRecordWindow, trayRecordArea,
                          trayRecordScreen, trayRecordWindow})
        item->setEnabled(enabled);
    menuStopRecording->setEnabled(!enabled);
    trayStopRecording->setEnabled(!enabled);
}

// Gives the first problem found, or an empty text when the start may go on. The storage box is
// looked at first because the target's path is built from it, and the container is asked about
// only when the target itself raised nothing, so the user gets one message at a time.
QString TfrmMain::StartProblem(const std::string& target) const {
    if (storageFolder->text().isEmpty())
        return QStringLiteral("Choose the folder to record into: the storage box is empty.");
    std::string problem = TargetFolderProblem(target);
    if (!problem.empty()) return QString::fromStdString("Not exist file path.\n" + problem);
    problem = TargetProblem(target, {});
    if (problem.empty()) problem = FOrvane->TargetContainerProblem(target);
    return QString::fromStdString(problem);
}

// The argument is the tick the click has just given the item, not what the recorder is doing.
// ShowReplayItems at the end puts the tick right: after a refused start the item was ticked by the
// click and is unticked again.
void TfrmMain::replayToggled(bool on) {
    if (!on) {
        stopRecordingClicked();
    } else if (!FOrvane->Recording() && !FOrvane->ThreadRunning()) {
        // Until the run ends (or a selection it waits for is given up): a start that waits
        // for a selection takes the settings once the area is chosen.
        FOrvane->SetReplaySeconds(FOptions->ReplaySeconds());
        startRecordingClicked();
        // A start refused (no storage folder, say) leaves the next one a plain recording.
        if (!FOrvane->Recording() && !FOrvane->StartWaitsForSelection())
            FOrvane->SetReplaySeconds(0);
    }
    ShowReplayItems();
}

void TfrmMain::saveReplayTriggered() {
    if (FOrvane->ReplayRunning()) FOrvane->SaveReplay();
}

// Brings both replay items in line with the recorder. Idle: enabled and unticked. Replay running:
// enabled and ticked, so that it can be switched off. Plain recording: disabled and unticked,
// since a replay cannot begin on top of it.
void TfrmMain::ShowReplayItems() {
    const bool replaying = FOrvane->ReplayRunning();
    for (QAction* replay : {menuReplay, trayReplay}) {
        replay->setChecked(replaying);
        replay->setEnabled(replaying || !FOrvane->Recording());
    }
    for (QAction* save : {menuSaveReplay, traySaveReplay})
        save->setEnabled(replaying);
}

void TfrmMain::startRecordingClicked() {
    const std::string storage = storageFolder->text().toStdString();
    // The time is taken once and used for both names below, so the checked name and the claimed
    // one are built from the same moment even if the checks take a while.
    const QDateTime start = QDateTime::currentDateTime();
    const std::string extension = ContainerExtension(ChosenContainer(*fileType));
    FLastFile = CaptureFileName(FolderPart(storage), start, extension);
    // The trash path belongs to the run before. Kept, it would make openLastRecordingClicked
    // report the new file as cancelled if that file were missing.
    FLastFileInTrash.clear();
    // What the recorder would refuse once its thread runs is refused here, so that the menus
    // never show a start that did not happen.
    if (const QString problem = StartProblem(FLastFile); !problem.isEmpty())
        return ShowError(this, problem);
    // The name is taken at once, so that no other recorder starting now takes it too.
    std::string reason;
    FLastFile = ClaimCaptureFileName(FolderPart(storage), start, extension, reason);
    if (FLastFile.empty())
        return ShowError(this, QString::fromStdString("No file can be made: " + reason));
    // A false from StartRecording is no failure while the recorder waits for the user to select an
    // area: the claimed name must then stay, and the menus show a start.
    const bool started = FOrvane->StartRecording(FLastFile) || FOrvane->StartWaitsForSelection();
    // A start neither begun nor waiting gives its claimed name back.
    if (!started) RemoveUnwrittenClaim(FLastFile);
    SetRecordItemsEnabled(!started);
}

// Also reached through recordingStopped once a run is over. The recorder is then left alone and
// only the menu items go back to offering a start.
void TfrmMain::stopRecordingClicked() {
    if (FOrvane->Recording()) FOrvane->StopRecording();
    SetRecordItemsEnabled(true);
}

void TfrmMain::recordAreaTriggered() {
    ShowMessage(this, QStringLiteral("Select the area in the LEFT screen, then recording will "
                                     "start.  Right click the icon in "
                                     "the taskbar to stop."));
    // Item 1 is the FreeHand region in regionTypeClicked. It has to be chosen before the start,
    // which takes the area settings as they stand.
    regionType->SetItemIndex(1);
    startRecordingClicked();
}

void TfrmMain::recordScreenTriggered() {
    ShowMessage(this, QStringLiteral("You are now recording the left screen.  Right click the icon "
                                     "in the taskbar to stop."));
    // Item 4 makes regionTypeClicked set the area to the screen and the region to FullScreen.
    regionType->SetItemIndex(4);
    startRecordingClicked();
}

void TfrmMain::recordWindowTriggered() {
    ShowMessage(this, QStringLiteral("Point at the window to record and press Ctrl+Enter, then "
                                     "recording will start.  Esc cancels; right click the icon in "
                                     "the taskbar to stop."));
    // Item 0 is the SelObject region: the window is pointed at after the start has been asked for.
    regionType->SetItemIndex(0);
    startRecordingClicked();
}

// One command for both directions. The recorder's own state decides, not the caption, which
// changes only when the pause or resume event arrives.
void TfrmMain::pauseOrResumeClicked() {
    if (!FOrvane->Recording()) return;
    if (FOrvane->Paused())
        FOrvane->ResumeRecording();
    else
        FOrvane->PauseRecording();
}

// close() goes through closeEvent, so with a tray a visible window is only hidden and the program
// lives on; without one the program ends.
void TfrmMain::stopAndCloseClicked() {
    if (FOrvane->Previewing()) FOrvane->SetPreview(false);
    if (FOrvane->Recording()) FOrvane->StopRecording();
    close();
}

void TfrmMain::openLastRecordingClicked() {
    const QString file = QString::fromStdString(FLastFile);
    if (file.isEmpty()) return ShowMessage(this, QStringLiteral("Nothing has been recorded yet."));
    // Looked at before opening, so that a missing file and a missing player get different
    // messages. A file that was cancelled is named with its place in the trash.
    if (!QFileInfo(file).isFile()) {
        if (!FLastFileInTrash.isEmpty())
            return ShowMessage(this, QStringLiteral("The last recording was cancelled and is in "
                                                    "the trash: %1")
                                         .arg(FLastFileInTrash));
        return ShowMessage(this, QStringLiteral("The last recording, %1, is not there.").arg(file));
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
        ShowMessage(this, QStringLiteral("No program could be started to play %1.").arg(file));
}

void TfrmMain::showAvOptions() {
    // show() alone does nothing for a window that is already open behind others; raise() brings it
    // to the front and activateWindow() gives it the keyboard.
    FOptions->show();
    FOptions->raise();
    FOptions->activateWindow();
}

void TfrmMain::openEffectsClicked() {
    // Not modal: the recording's commands stay at hand while it is open.
    FFilterEffects->show();
    FFilterEffects->raise();
    FFilterEffects->activateWindow();
}

void TfrmMain::presetTriggered(const QString& preset) {
    if (!FOrvane->Recording()) ApplyPreset(*this, preset);
    // Runs even when the preset was not applied, because the click has already changed the item's
    // tick and it must show the preset in force again.
    ShowCurrentPreset();
}

// The tick goes to the item whose text equals the name CurrentPreset gives, so item texts and
// preset names must stay the same. Presets are greyed out during a recording; customPreset keeps
// whatever enabled state it has.
void TfrmMain::ShowCurrentPreset() {
    const QString current = CurrentPreset(*this);
    for (QAction* item : presetsMenu->actions()) {
        if (item->isSeparator()) continue;
        item->setChecked(item->text() == current);
        if (item != customPreset) item->setEnabled(!FOrvane->Recording());
    }
}

void TfrmMain::showWindowTriggered() {
    RestoreMainWindow();
}

void TfrmMain::minimizeToTrayTriggered() {
    // Without a tray the window could not be brought back: it goes to the taskbar instead.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        HideToTray();
    else
        showMinimized();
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

// Takes the tray's presence as an argument instead of asking for it. The added paragraph describes
// what closeEvent does without a tray, so the two must change together.
QString TfrmMain::StartupHint(bool trayAvailable) {
    QString hint = QStringLiteral(
        "Use the Icon in your tray to Start/Stop the capture.\nAudio will use your default mic.");
    if (!trayAvailable)
        hint += QStringLiteral("\n\nThere is no tray on this desktop: the window stays in the "
                               "taskbar, and closing it ends the program.");
    return hint;
}

void TfrmMain::showStartupHint() {
    // Stopped before the message goes up, so that another timeout cannot show the hint twice.
    startupHintTimer->stop();
    ShowMessage(this, StartupHint(QSystemTrayIcon::isSystemTrayAvailable()));
    showMinimized();
}

void TfrmMain::ShowRecordingState() {
    const TRecordingState state = RecordingStateOf(*FOrvane);
    // This runs on every tick of the tray timer, so the icon is built and set only when the state
    // differs from the one last shown.
    if (state != FIconState) trayIcon->setIcon(RecordingStateIcon(windowIcon(), state));
    FIconState = state;
    // The status bar is left alone when idle; recorderStopped clears it through ResetStatusBar.
    if (state == TRecordingState::Idle) {
        trayIcon->setToolTip(QStringLiteral("Vidmora Screen 1"));
        return;
    }
    QString text = RecordingStateText(state, FOrvane->Elapsed());
    if (state == TRecordingState::Replaying)
        text += QStringLiteral(" (the last %1 s)").arg(FOptions->ReplaySeconds());
    // -1 means that no replay is being saved, while 0 is real progress. With 30 replay seconds and
    // 40 percent the text ends in " (the last 30 s), saving a replay 40%".
    if (FReplayPercent >= 0) text += QStringLiteral(", saving a replay %1%").arg(FReplayPercent);
    const QString file = QString::fromStdString(FOrvane->TargetFileName());
    statusLabel->setEnabled(true);
    // A notice takes the file name's place in the label and tooltips, and stays there on later
    // ticks until the next run clears it.
    if (FRunNotice.isEmpty()) {
        trayIcon->setToolTip(text);
        statusLabel->setText(text + QStringLiteral(" - ") + QFileInfo(file).fileName());
        statusLabel->setToolTip(file);
    } else {
        trayIcon->setToolTip(text + QLatin1Char('\n') + FRunNotice);
        statusLabel->setText(text + QStringLiteral(" - ") + FRunNotice);
        statusLabel->setToolTip(FRunNotice);
    }
}

void TfrmMain::showElapsedTimeInTray() {
    ShowRecordingState();
    trayElapsedTime->setText(FOrvane->Recording()
                                 ? QStringLiteral("- - - ") +
                                       QString::fromStdString(FOrvane->ElapsedTimeText()) +
                                       QStringLiteral("- - - ")
                                 : QStringLiteral("- - - - - - - - - -"));
}

void TfrmMain::RestoreMainWindow() {
    // A window hidden while it was minimised comes back minimised unless its state is
    // cleared first.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
    FMainWindowHidden = false;
}

void TfrmMain::HideToTray() {
    hide();
    FMainWindowHidden = true;
}

// The flag is set before the stop, so that events raised by the ending run find it and show no
// message. The wait is a timer and not a loop, because the recording thread hands some events to
// this thread and waits for them: blocking here would hold up both.
void TfrmMain::QuitKeepingRecording() {
    FQuitting = true;
    if (FOrvane->Recording()) FOrvane->StopRecording();
    if (!FOrvane->ThreadRunning()) return QApplication::quit();
    runEndTimer->start();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    // Qt asks every window to close when the program quits; on the way out none refuses.
    if (FQuitting) return event->accept();
    // Without a tray nothing could bring a hidden window back: closing it ends the program.
    if (FMainWindowHidden || !QSystemTrayIcon::isSystemTrayAvailable()) {
        event->accept();
        QuitKeepingRecording();
        return;
    }
    // An ignored close leaves the window alive, so it can be hidden and shown again later.
    event->ignore();
    HideToTray();
}

// Covers showings that do not come from RestoreMainWindow as well. With the flag left set, the
// next close of a visible window would end the program instead of hiding it.
void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    FMainWindowHidden = false;
}

} // namespace vidmora
