// The commands of the main window and its tray menu, the two window timers, and closing
// into the tray.
#include "app/about_form.h"
#include "app/effects_dialog.h"
#include "app/file_naming.h"
#include "app/help_window.h"
#include "app/option_dialog.h"
#include "app/main_window.h"
#include "app/message_boxes.h"
#include "app/radio_group.h"
#include "engine/file_names.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDateTime>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrl>

namespace vidmora {

void TfrmMain::ConnectCommands() {
    using THandler = void (TfrmMain::*)();
    const std::pair<QPushButton*, THandler> buttons[] = {
        {RecBut, &TfrmMain::RecButClick},     {StopBut, &TfrmMain::StopButClick},
        {PauseBut, &TfrmMain::PauseButClick}, {ExitBut, &TfrmMain::ExitButClick},
        {Button1, &TfrmMain::Button1Click},   {BCancel, &TfrmMain::BCancelClick},
        {AboutBut, &TfrmMain::AboutButClick}, {AudVidOptBut, &TfrmMain::Frmfrmform},
        {FilterEffectsBut, &TfrmMain::FilterEffectsButClick},
    };
    for (const auto& [button, handler] : buttons)
        connect(button, &QPushButton::clicked, this,
                [this, handler = handler] { (this->*handler)(); });
    // Items of the main menu and of the tray menu that share a handler.
    const std::pair<QAction*, THandler> items[] = {
        {Exit1, &TfrmMain::Exit1Click},
        {Exit2, &TfrmMain::Exit1Click},
        {SelectArea1, &TfrmMain::SelectArea1Click},
        {SelectArea2, &TfrmMain::SelectArea1Click},
        {SelectLeftScreen1, &TfrmMain::SelectLeftScreen1Click},
        {SelectLeftScreen2, &TfrmMain::SelectLeftScreen1Click},
        {StopRecord1, &TfrmMain::StopRecord1Click},
        {Stop1, &TfrmMain::StopRecord1Click},
        {Help1, &TfrmMain::Help1Click},
        {CommentorBugReport1, &TfrmMain::CommentorBugReport1Click},
        {About1, &TfrmMain::AboutButClick},
        {OpenLastAVI1, &TfrmMain::Button1Click},
        {Options1, &TfrmMain::Options1Click},
    };
    for (const auto& [item, handler] : items)
        connect(item, &QAction::triggered, this, [this, handler = handler] { (this->*handler)(); });
    // The menu opens on a left click as well as on a right click.
    connect(CoolTrayIcon1, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger) PopupMenu1->popup(QCursor::pos());
            });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
}

void TfrmMain::SetSelectItemsEnabled(bool enabled) {
    for (QAction* item : {SelectArea1, SelectLeftScreen1, SelectArea2, SelectLeftScreen2})
        item->setEnabled(enabled);
    StopRecord1->setEnabled(!enabled);
    Stop1->setEnabled(!enabled);
}

void TfrmMain::RecButClick() {
    const std::string storage = Edit8->text().toStdString();
    FLastFile = CaptureFileName(FolderPart(storage), QDateTime::currentDateTime());
    if (!storage.empty()) FOrvane->StartRecording(FLastFile);
    SetSelectItemsEnabled(false);
}

void TfrmMain::StopButClick() {
    if (FOrvane->Recording()) FOrvane->StopRecording();
    SetSelectItemsEnabled(true);
}

void TfrmMain::SelectArea1Click() {
    ShowMessage(this, QStringLiteral("Select the area in the LEFT screen, then recording will "
                                     "start.  Right click the icon in "
                                     "the taskbar to stop."));
    RegSelect->SetItemIndex(1);
    RecButClick();
}

void TfrmMain::SelectLeftScreen1Click() {
    ShowMessage(this, QStringLiteral("You are now recording the left screen.  Right click the icon "
                                     "in the taskbar to stop."));
    RegSelect->SetItemIndex(4);
    RecButClick();
}

void TfrmMain::PauseButClick() {
    if (!FOrvane->Recording()) return;
    if (FOrvane->Paused())
        FOrvane->ResumeRecording();
    else
        FOrvane->PauseRecording();
}

void TfrmMain::ExitButClick() {
    if (FOrvane->Previewing()) FOrvane->SetPreview(false);
    if (FOrvane->Recording()) FOrvane->StopRecording();
    close();
}

void TfrmMain::Button1Click() {
    if (!FLastFile.empty() && QFileInfo(QString::fromStdString(FLastFile)).isFile())
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(FLastFile)));
}

void TfrmMain::Frmfrmform() {
    FOptions->show();
    FOptions->raise();
    FOptions->activateWindow();
}

void TfrmMain::FilterEffectsButClick() {
    FFilterEffects->exec();
}

void TfrmMain::Options1Click() {
    RestoreMainWindow();
}

void TfrmMain::Exit1Click() {
    close();
}

void TfrmMain::AboutButClick() {
    FAboutForm->ShowCentred();
}

void TfrmMain::Help1Click() {
    FHelpWindow->ShowPage(THelpWindow::GuidePage());
}

void TfrmMain::CommentorBugReport1Click() {
    FHelpWindow->ShowPage(THelpWindow::CommentPage());
}

void TfrmMain::RecordStoppedNotice() {
    StopButClick();
    ShowMessage(this, QStringLiteral("Recording stopped"));
}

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

void TfrmMain::Timer1Timer() {
    Timer1->stop();
    ShowMessage(this, StartupHint(QSystemTrayIcon::isSystemTrayAvailable()));
    showMinimized();
}

void TfrmMain::Timer2Timer() {
    ElapsedTimeMenu->setText(FOrvane->Recording()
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
    FMainWindowHidden = true;
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    const bool endWithoutTray = !QSystemTrayIcon::isSystemTrayAvailable() && isMinimized();
    if (FMainWindowHidden || endWithoutTray) {
        event->accept();
        QApplication::quit();
        return;
    }
    event->ignore();
    HideToTray();
}

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    FMainWindowHidden = false;
}

} // namespace vidmora
