#pragma once

#include "engine/orvane.h"

#include <QMainWindow>
#include <QMetaObject>
#include <QThread>
#include <atomic>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QSlider;
class QSystemTrayIcon;
class QTabWidget;
class QTimer;
class QToolButton;

namespace vidmora {

class TAboutForm;
class TfrmFilterEffects;
class TDigitFilter;
class THelpWindow;
class TfrmOption;
class TRadioGroup;
class TUpDown;

// The main window: owns the recorder Orvane and the tray icon, shows every recorder
// setting as a control, starts, pauses and stops recordings, and shows the recorder's
// events. The controls keep the names the rest of the program and its tests know them by.
class TfrmMain : public QMainWindow {
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    // A recording still running is discarded; the recorder's thread ends first.
    ~TfrmMain() override;

    TOrvane& Orvane() { return *FOrvane; }
    TfrmOption& Options() { return *FOptions; }
    TAboutForm& AboutForm() { return *FAboutForm; }
    TfrmFilterEffects& FilterEffects() { return *FFilterEffects; }
    THelpWindow& HelpWindow() { return *FHelpWindow; }

    // Page "Main Options" (its tab is hidden).
    QTabWidget* PageControl;
    QWidget* TabSheetOrigOptions;
    QWidget* TabSheetMyOptions;
    TRadioGroup* RegSelect;
    QLineEdit *Edit1, *Edit2, *Edit3, *Edit4;
    TUpDown *UpDownTop, *UpDownLeft, *UpDownWidth, *UpDownHeight;
    QCheckBox *CheckBox1, *CheckBox3, *CheckBox4, *CheckBox5, *CheckBox6, *CheckBox8, *CheckBox2,
        *CheckBox10, *CheckBox7;
    QLabel* LabelCurrentMonitor;
    QComboBox *ComboBox4, *ComboBox1, *ComboBox3, *ComboBox5;
    QLineEdit* Edit9;
    TUpDown* UpDown4;
    QLabel* Label9;
    QLabel* Image1;
    QLabel *VideoCodec, *ElapsedTime, *RealCapturingFps, *CurrentCapturedFps, *CapturedFrames,
        *DropedFrames;
    QPushButton *PauseBut, *ExitBut, *FilterEffectsBut, *Button1;

    // Page "Options".
    QLineEdit* Edit8;
    QToolButton* BitBtn1;
    QCheckBox* CheckBox9;
    QLabel *LabelHour, *LabelMin, *LabelSec;
    QLineEdit *Edit5, *Edit6, *Edit7;
    TUpDown *UpDown1, *UpDown2, *UpDown3;
    QSlider* TrackBarPlayback;
    QCheckBox* CheckBoxTimeStamp;
    QComboBox* ComboBox2;
    QPushButton *AudVidOptBut, *AboutBut, *RecBut, *StopBut;

    // Status bar.
    QFrame* Panel2;
    QProgressBar* Progress;
    QLabel* LStatus;
    QPushButton* BCancel;

    // Main menu and tray menu.
    QAction *Exit1, *SelectArea1, *SelectLeftScreen1, *StopRecord1, *Help1, *CommentorBugReport1,
        *About1;
    QMenu* PopupMenu1;
    QAction *SelectArea2, *SelectLeftScreen2, *Stop1, *ElapsedTimeMenu, *OpenLastAVI1, *Options1,
        *N2, *Exit2;
    QSystemTrayIcon* CoolTrayIcon1;
    QTimer *Timer1, *Timer2;

    // Form state.
    std::string FLastFile;
    TCaptureTimer FTimerSettings;
    bool FCancelRequested = false;
    bool MainWindowHidden() const { return FMainWindowHidden; }

    // Settings handlers.
    void RegSelectClick();
    void AreaBoxChange(QLineEdit* box);
    void Edit9Change();
    void TimerRead();
    void CheckBox9Click();
    void Edit5Change(QLineEdit* box);
    void CheckBox7Click();
    void CheckBox8Click();
    void ColourListChange(TPixelFormat colours);
    void TrackBarPlaybackChange();
    void BitBtn1Click();

    // Commands.
    void RecButClick();
    void StopButClick();
    void StopRecord1Click() { StopButClick(); }
    void SelectArea1Click();
    void SelectLeftScreen1Click();
    void PauseButClick();
    void ExitButClick();
    void Button1Click();
    void Frmfrmform();
    void FilterEffectsButClick();
    void BCancelClick() { FCancelRequested = true; }
    void Options1Click();
    void Exit1Click();
    void AboutButClick();
    void Help1Click();
    void CommentorBugReport1Click();
    void RecordStoppedNotice();
    void Timer1Timer();
    void Timer2Timer();
    void RestoreMainWindow();
    void HideToTray();
    // The texts of the start-up hint, with or without a tray to use.
    static QString StartupHint(bool trayAvailable);

    // Recorder events, on the GUI thread.
    void OrvaneStart();
    void OrvaneStop();
    void OrvanePause();
    void OrvaneResume();
    void OrvaneUpdate();
    void OrvaneError(const std::string& message);
    void OrvanePreview(TBitmap* previewBitmap, bool preview, bool recording);
    void OrvaneSaving(int percent, const std::string& statusCaption, bool& continueWork);
    void OrvaneOverlay(TBitmap& frame, int bmpWidth, int bmpHeight);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildMainOptionsPage();
    void BuildOptionsPage();
    void BuildStatusBar(QWidget* parent);
    void BuildMenus();
    void ConnectSettings();
    void ConnectCommands();
    void ConnectRecorder();
    void FormCreate();
    void WMInitSettings();
    // Reads a number box; a text that is not a whole number is reported and gives false.
    bool BoxNumber(QLineEdit* box, int& number);
    TUpDown* ArrowsOf(QLineEdit* box) const;
    void SetSelectItemsEnabled(bool enabled);
    void ResetStatusBar();
    // Runs Task on the GUI thread; a recording thread waits until it is done.
    template <class Task> void InGuiThread(Task&& task);

    std::unique_ptr<TOrvane> FOrvane;
    TfrmOption* FOptions;
    TDigitFilter* FDigitFilter;
    TAboutForm* FAboutForm;
    TfrmFilterEffects* FFilterEffects;
    THelpWindow* FHelpWindow;
    bool FMainWindowHidden = false;
    std::atomic<bool> FTimeStampWanted{true};
    std::atomic<bool> FClosing{false};
    // A colour chosen while a recording runs, set when it ends.
    std::optional<TPixelFormat> FPendingColours;
};

template <class Task> void TfrmMain::InGuiThread(Task&& task) {
    // While the window closes, the recorder's last events of a discarded run show nothing.
    if (FClosing) return;
    if (QThread::currentThread() == thread()) return task();
    QMetaObject::invokeMethod(
        this,
        [this, &task] {
            if (!FClosing) task();
        },
        Qt::BlockingQueuedConnection);
}

} // namespace vidmora
