// The recorder's events as the main window shows them. Events raised on the recording
// thread are handed to the GUI thread, and the recording thread waits for each.
#include "app/demo_overlay.h"
#include "app/main_window.h"
#include "app/message_boxes.h"
#include "app/radio_group.h"
#include "app/up_down.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

namespace vidmora {

void TfrmMain::ConnectRecorder() {
    TOrvane& recorder = *FOrvane;
    const auto handOver = [this](void (TfrmMain::*handler)()) {
        return [this, handler](TOrvane*) { InGuiThread([this, handler] { (this->*handler)(); }); };
    };
    recorder.OnStart = handOver(&TfrmMain::OrvaneStart);
    recorder.OnStop = handOver(&TfrmMain::OrvaneStop);
    recorder.OnPause = handOver(&TfrmMain::OrvanePause);
    recorder.OnResume = handOver(&TfrmMain::OrvaneResume);
    recorder.OnUpdate = handOver(&TfrmMain::OrvaneUpdate);
    recorder.OnError = [this](TOrvane*, const std::string& message) {
        InGuiThread([&] { OrvaneError(message); });
    };
    recorder.OnPreview = [this](TOrvane*, TBitmap* bitmap, bool preview, bool recording) {
        InGuiThread([&] { OrvanePreview(bitmap, preview, recording); });
    };
    recorder.OnSaving = [this](TOrvane*, int percent, const std::string& caption,
                               bool& continueWork) {
        InGuiThread([&] { OrvaneSaving(percent, caption, continueWork); });
    };
    recorder.OnDeleting = recorder.OnSaving;
    // Draws into the frame on the thread that owns it.
    recorder.OnOverlay = [this](TOrvane*, TBitmap& frame, int width, int height) {
        OrvaneOverlay(frame, width, height);
    };
    recorder.OnQuestion = [this](TOrvane*, const TUserQuestion& question) {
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
    if (FOrvane->Recording()) FOrvane->CancelCapture();
    // The recording thread may be waiting for this thread to take an event.
    while (FOrvane->ThreadRunning()) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    FOrvane.reset();
}

void TfrmMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized()) FOrvane->AppMinimized();
}

void TfrmMain::OrvaneStart() {
    for (QWidget* control :
         std::initializer_list<QWidget*>{ComboBox3, ComboBox5, Edit8, BitBtn1, RecBut, AudVidOptBut,
                                         RegSelect, Edit1, Edit2, Edit3, Edit4})
        control->setEnabled(false);
    StopBut->setEnabled(true);
    PauseBut->setEnabled(true);
    for (QLineEdit* box : {Edit1, Edit2, Edit3, Edit4})
        ArrowsOf(box)->setEnabled(box->isEnabled());
    PauseBut->setText(QStringLiteral("Pause"));
}

void TfrmMain::OrvaneStop() {
    for (QWidget* control : std::initializer_list<QWidget*>{ComboBox3, ComboBox5, Edit8, BitBtn1,
                                                            RecBut, AudVidOptBut, RegSelect})
        control->setEnabled(true);
    StopBut->setEnabled(false);
    PauseBut->setEnabled(false);
    PauseBut->setText(QStringLiteral("Pause"));
    if (FPendingColours && !FOrvane->Recording()) {
        FOrvane->SetColors(*FPendingColours);
        FPendingColours.reset();
    }
    RegSelectClick();
}

void TfrmMain::OrvanePause() {
    PauseBut->setText(QStringLiteral("Resume"));
}

void TfrmMain::OrvaneResume() {
    PauseBut->setText(QStringLiteral("Pause"));
}

void TfrmMain::OrvaneUpdate() {
    VideoCodec->setText(QString::fromStdString(FOrvane->VideoCodecName()));
    ElapsedTime->setText(QString::fromStdString(FOrvane->ElapsedTimeText()));
    RealCapturingFps->setText(QString::number(FOrvane->RealCapturingFPS(), 'f', 2));
    CurrentCapturedFps->setText(QString::number(FOrvane->CurrentCapturedFPS(), 'f', 2));
    CapturedFrames->setText(QString::number(FOrvane->CapturedFrames()));
    DropedFrames->setText(QString::number(FOrvane->DroppedFrames()));
}

void TfrmMain::OrvaneError(const std::string& message) {
    ShowError(this, QString::fromStdString(message));
}

void TfrmMain::OrvanePreview(TBitmap* previewBitmap, bool preview, bool recording) {
    if (recording)
        Label9->setText(FOrvane->Paused()
                            ? QStringLiteral("Paused... (Press pause key to resume)")
                            : QStringLiteral("Recording...  See Tray Menu for Options"));
    else
        Label9->setText(preview ? QStringLiteral("Preview... (Cancel=Esc)")
                                : QStringLiteral("Preview Off..."));
    if (previewBitmap && !previewBitmap->Empty())
        Image1->setPixmap(QPixmap::fromImage(previewBitmap->Image()));
    else
        Image1->clear();
    const TScreenArea& area = FOrvane->ScreenArea();
    Edit1->setText(QString::number(area.ScreenTop()));
    Edit2->setText(QString::number(area.ScreenLeft()));
    Edit3->setText(QString::number(area.ScreenWidth()));
    Edit4->setText(QString::number(area.ScreenHeight()));
    if (CheckBox8->isChecked() != preview) CheckBox8->setChecked(preview);
}

void TfrmMain::ResetStatusBar() {
    FCancelRequested = false;
    LStatus->setEnabled(false);
    BCancel->setEnabled(false);
    LStatus->setText(QStringLiteral("No Status"));
    Progress->setValue(0);
}

void TfrmMain::OrvaneSaving(int percent, const std::string& statusCaption, bool& continueWork) {
    // A click on Cancel is seen only once the pending input has been handled.
    QCoreApplication::processEvents();
    if (FCancelRequested) {
        ResetStatusBar();
        continueWork = false;
        return;
    }
    if (!BCancel->isEnabled()) {
        BCancel->setEnabled(true);
        LStatus->setEnabled(true);
        LStatus->setText(QString::fromStdString(statusCaption));
    }
    Progress->setValue(percent);
    if (percent == 100) ResetStatusBar();
    continueWork = true;
}

void TfrmMain::OrvaneOverlay(TBitmap& frame, int, int) {
    DrawDemoOverlay(frame.Image(), QString::fromStdString(FOrvane->ORV_Version()), DemoLogoFile());
}

} // namespace vidmora
