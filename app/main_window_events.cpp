// SPDX-License-Identifier: GPL-3.0-or-later
// The recorder's events as the main window shows them. Events raised on the recording
// thread are handed to the GUI thread, and the recording thread waits for each, but for the
// ones that need no answer: errors and notices are shown while the recording goes on, and the
// statistics and preview pictures of the capture loop are shown when the window comes to
// them (the last of each), so that a busy window costs the recording nothing. While
// a recording runs they never come as a box, which would be recorded and would hold up the
// window: the status bar, the tray icon's tooltip and a desktop notice tell them.
#include "app/main_window.h"

#include "app/message_boxes.h"
#include "app/radio_group.h"
#include "app/up_down.h"
#include "engine/demo_overlay.h"
#include "engine/status_captions.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QToolButton>

namespace vidmora {

void TfrmMain::ConnectRecorder() {
    TOrvane& recorder = *FOrvane;
    const auto handOver = [this](void (TfrmMain::*handler)()) {
        return [this, handler](TOrvane*) { InGuiThread([this, handler] { (this->*handler)(); }); };
    };
    recorder.OnStart = handOver(&TfrmMain::recorderStarted);
    recorder.OnStop = handOver(&TfrmMain::recorderStopped);
    recorder.OnStartCancelled = recorder.OnStop;
    recorder.OnPause = handOver(&TfrmMain::recorderPaused);
    recorder.OnResume = handOver(&TfrmMain::recorderResumed);
    recorder.OnUpdate = [this](TOrvane*) {
        if (!FUpdatePending.exchange(true))
            InGuiThreadLater([this] {
                FUpdatePending = false;
                recorderUpdated();
            });
    };
    recorder.OnSaved = [this](TOrvane* saved) {
        InGuiThreadLater([this, file = QString::fromStdString(saved->TargetFileName())] {
            recorderSaved(file);
        });
    };
    recorder.OnReplaySaving = [this](TOrvane*, int percent) {
        InGuiThreadLater([this, percent] { recorderReplaySaving(percent); });
    };
    recorder.OnReplaySaved = [this](TOrvane*, const std::string& fileName) {
        InGuiThreadLater(
            [this, file = QString::fromStdString(fileName)] { recorderReplaySaved(file); });
    };
    recorder.OnError = [this](TOrvane*, const std::string& message) {
        InGuiThreadLater([this, message] { recorderError(message); });
    };
    recorder.OnPreview = [this](TOrvane*, TBitmap* bitmap, bool preview, bool recording) {
        if (QThread::currentThread() == thread())
            return recorderPreview(bitmap, preview, recording);
        // A copy (its pixels shared until the recorder draws into its own again).
        bool waiting = false;
        {
            const std::lock_guard guard(FPreviewLock);
            waiting = FPendingPreview.has_value();
            FPendingPreview = TPendingPreview{
                bitmap && !bitmap->Empty() ? std::optional<TBitmap>(*bitmap) : std::nullopt,
                preview, recording};
        }
        if (!waiting)
            InGuiThreadLater([this] {
                std::optional<TPendingPreview> shown;
                {
                    const std::lock_guard guard(FPreviewLock);
                    shown.swap(FPendingPreview);
                }
                if (shown)
                    recorderPreview(shown->Picture ? &*shown->Picture : nullptr, shown->Preview,
                                    shown->Recording);
            });
    };
    recorder.OnSaving = [this](TOrvane*, int percent, const std::string& caption,
                               bool& continueWork) {
        InGuiThread([&] { recorderSaving(percent, caption, continueWork); });
    };
    recorder.OnDeleting = recorder.OnSaving;
    recorder.OnMovedToTrash = [this](TOrvane*, const std::string& path) {
        InGuiThreadLater([this, path = QString::fromStdString(path)] {
            FLastFileInTrash = path;
            statusLabel->setEnabled(true);
            statusLabel->setText(MovedToTrashCaption);
        });
    };
    // Draws into the frame on the thread that owns it.
    recorder.OnOverlay = [this](TOrvane*, TBitmap& frame, int width, int height) {
        recorderOverlay(frame, width, height);
    };
    recorder.OnQuestion = [this](TOrvane*, const TUserQuestion& question) {
        if (question.Kind == TUserQuestion::Notice) {
            InGuiThreadLater([this, question] {
                if (FRunUnderWay)
                    ShowRunNotice(QString::fromStdString(question.Text));
                else
                    AskUser(this, question);
            });
            return false;
        }
        bool yes = false;
        InGuiThread([&] { yes = AskUser(this, question); });
        return yes;
    };
    recorder.OnTimeStampWanted = [this](TOrvane*) { return FTimeStampWanted.load(); };
    recorder.OnMinimizeApplication = [this](TOrvane*) { InGuiThread([this] { showMinimized(); }); };
    recorder.OnRestoreApplication = [this](TOrvane*) {
        InGuiThread([this] {
            if (isMinimized()) showNormal();
        });
    };
}

TfrmMain::~TfrmMain() {
    FClosing = true;
    // Cancelling only asks for the end of the run; the loop below waits until the thread has
    // really finished.
    if (FOrvane->Recording()) FOrvane->CancelCapture();
    // The recording thread may be waiting for this thread to take an event.
    while (FOrvane->ThreadRunning()) {
        // Merely waiting would deadlock with an event that is being handed over. The pause of 5 ms
        // keeps the loop from occupying a processor core.
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    // Released in the destructor's body, while the child widgets that the callbacks use still
    // exist and after the thread that raises them has ended.
    FOrvane.reset();
}

void TfrmMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Restoring and maximizing raise the same event type, so the new state has to be tested as
    // well.
    if (event->type() == QEvent::WindowStateChange && isMinimized()) FOrvane->AppMinimized();
}

void TfrmMain::recorderStarted() {
    for (QWidget* control : std::initializer_list<QWidget*>{
             colourMode, recordType, storageFolder, chooseStorageFolder, fileType, recordTarget,
             startRecording, openAvOptions, regionType, areaTop, areaLeft, areaWidth, areaHeight})
        control->setEnabled(false);
    stopRecording->setEnabled(true);
    for (QLineEdit* box : {areaTop, areaLeft, areaWidth, areaHeight})
        ArrowsOf(box)->setEnabled(box->isEnabled());
    ShowPauseCommands(true, QStringLiteral("Pause"));
    FRunUnderWay = true;
    FRunNotice.clear();
    ShowReplayItems();
    ShowRecordingState();
}

void TfrmMain::recorderStopped() {
    for (QWidget* control : std::initializer_list<QWidget*>{
             colourMode, recordType, storageFolder, chooseStorageFolder, fileType, recordTarget,
             startRecording, openAvOptions, regionType})
        control->setEnabled(true);
    stopRecording->setEnabled(false);
    ShowPauseCommands(false, QStringLiteral("Pause"));
    FRunUnderWay = false;
    // However the run ended (a stop, Esc, an error), the menus offer a new start.
    SetRecordItemsEnabled(true);
    ResetStatusBar();
    // The next start records as usual, unless Replay is chosen again.
    FOrvane->SetReplaySeconds(0);
    FReplayPercent = -1;
    ShowReplayItems();
    ShowRecordingState();
    regionTypeClicked();
}

void TfrmMain::recorderPaused() {
    ShowPauseCommands(true, QStringLiteral("Resume"));
    ShowRecordingState();
}

void TfrmMain::recorderResumed() {
    ShowPauseCommands(true, QStringLiteral("Pause"));
    ShowRecordingState();
}

// Keeps the window's button and the tray's command in step, so that both offer the same next
// action.
void TfrmMain::ShowPauseCommands(bool enabled, const QString& caption) {
    pauseOrResume->setEnabled(enabled);
    pauseOrResume->setText(caption);
    trayPauseOrResume->setEnabled(enabled);
    trayPauseOrResume->setText(caption);
}

void TfrmMain::recorderUpdated() {
    videoCodecLabel->setText(QString::fromStdString(FOrvane->VideoCodecName()));
    elapsedTimeLabel->setText(QString::fromStdString(FOrvane->ElapsedTimeText()));
    realCapturingFpsLabel->setText(QString::number(FOrvane->RealCapturingFPS(), 'f', 2));
    currentCapturedFpsLabel->setText(QString::number(FOrvane->CurrentCapturedFPS(), 'f', 2));
    capturedFramesLabel->setText(QString::number(FOrvane->CapturedFrames()));
    droppedFramesLabel->setText(QString::number(FOrvane->DroppedFrames()));
}

void TfrmMain::recorderError(const std::string& message) {
    const QString text = QString::fromStdString(message);
    if (FRunUnderWay) return ShowRunNotice(text);
    ShowError(this, text);
}

void TfrmMain::ShowRunNotice(const QString& text) {
    FRunNotice = text;
    // A click on this notice has no recording to open.
    FSavedFile.clear();
    trayIcon->showMessage(QStringLiteral("Vidmora Screen"), text, QSystemTrayIcon::Warning);
    ShowRecordingState();
}

void TfrmMain::recorderPreview(TBitmap* previewBitmap, bool preview, bool recording) {
    // Recording takes precedence over preview in the caption, and a paused recording still counts
    // as recording.
    if (recording)
        captureStateLabel->setText(FOrvane->Paused() ? PausedCaption : RecordingCaption);
    else
        captureStateLabel->setText(preview ? QString(PreviewCaption)
                                           : QStringLiteral("Preview Off..."));
    // A null or empty bitmap means there is no picture, and the old one is removed so that it does
    // not look current.
    if (previewBitmap && !previewBitmap->Empty())
        previewImage->setPixmap(QPixmap::fromImage(previewBitmap->Image()));
    else
        previewImage->clear();
    const TScreenArea& area = FOrvane->ScreenArea();
    areaTop->setText(QString::number(area.ScreenTop()));
    areaLeft->setText(QString::number(area.ScreenLeft()));
    areaWidth->setText(QString::number(area.ScreenWidth()));
    areaHeight->setText(QString::number(area.ScreenHeight()));
    // The recorder can report a preview state that differs from the check box. Setting the box
    // raises toggled, so previewOnClicked runs as it would after a click.
    if (previewOn->isChecked() != preview) previewOn->setChecked(preview);
}

void TfrmMain::ResetStatusBar() {
    // Drops a request that has been served or came too late; otherwise the next save would be
    // cancelled at its first report. The disabled cancel button set below also marks that no
    // progress is on display.
    FCancelRequested = false;
    statusLabel->setEnabled(false);
    cancelSaving->setEnabled(false);
    statusLabel->setText(QStringLiteral("No Status"));
    statusLabel->setToolTip({});
    savingProgress->setValue(0);
    savingProgress->hide();
    cancelSaving->hide();
}

// Answers through continueWork: false makes the caller give up. With reports of 0, 50 and 100, the
// first one shows the bar and the caption, the second only moves the bar, and the third clears
// everything again.
void TfrmMain::recorderSaving(int percent, const std::string& statusCaption, bool& continueWork) {
    // A click on Cancel is seen only once the pending input has been handled.
    QCoreApplication::processEvents();
    if (FCancelRequested) {
        ResetStatusBar();
        continueWork = false;
        return;
    }
    // True for the first report of a run only, so the caption of later reports is not shown.
    if (!cancelSaving->isEnabled()) {
        cancelSaving->setEnabled(true);
        statusLabel->setEnabled(true);
        statusLabel->setText(QString::fromStdString(statusCaption));
        savingProgress->show();
        cancelSaving->show();
    }
    savingProgress->setValue(percent);
    if (percent == 100) ResetStatusBar();
    continueWork = true;
}

void TfrmMain::recorderSaved(const QString& fileName) {
    FSavedFile = fileName;
    // A program on its way out leaves no notice behind.
    if (!FQuitting)
        trayIcon->showMessage(QStringLiteral("Recording saved"), fileName,
                              QSystemTrayIcon::Information);
}

void TfrmMain::recorderReplaySaving(int percent) {
    FReplayPercent = percent < 100 ? percent : -1;
    ShowRecordingState();
}

void TfrmMain::recorderReplaySaved(const QString& fileName) {
    FReplayPercent = -1;
    ShowRecordingState();
    FSavedFile = fileName;
    if (!FQuitting)
        trayIcon->showMessage(QStringLiteral("Replay saved"), fileName,
                              QSystemTrayIcon::Information);
}

void TfrmMain::recorderOverlay(TBitmap& frame, int, int) {
    // Draws straight into the frame's own image, which is why the size arguments stay unnamed. As
    // this is not handed to the GUI thread, no widget may be touched here.
    DrawDemoOverlay(frame.Image(), QString::fromStdString(FOrvane->ORV_Version()), DemoLogoFile());
}

} // namespace vidmora
