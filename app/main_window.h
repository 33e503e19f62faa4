// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/recording_state.h"
#include "engine/orvane.h"

#include <QMainWindow>
#include <QMetaObject>
#include <QThread>
#include <atomic>
#include <memory>
#include <mutex>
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
class TSettingsStore;
class TUpDown;

// The main window: owns the recorder Orvane and the tray icon, shows every recorder
// setting as a control, starts, pauses and stops recordings, and shows the recorder's
// events. Controls are named after the setting or command they stand for, handlers after
// their control and its event, or after what they do when several controls share them.
class TfrmMain : public QMainWindow {
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    // A recording still running is discarded; the recorder's thread ends first. The ways out
    // of the program go through QuitKeepingRecording instead.
    ~TfrmMain() override;

    TOrvane& Orvane() { return *FOrvane; }
    TfrmOption& Options() { return *FOptions; }
    TAboutForm& AboutForm() { return *FAboutForm; }
    TfrmFilterEffects& FilterEffects() { return *FFilterEffects; }
    THelpWindow& HelpWindow() { return *FHelpWindow; }
    TSettingsStore& Settings() { return *FSettings; }

    // Page "Main Options" (its tab is hidden).
    QTabWidget* pages;
    QWidget* mainOptionsPage;
    QWidget* optionsPage;
    TRadioGroup* regionType;
    QLineEdit *areaTop, *areaLeft, *areaWidth, *areaHeight;
    TUpDown *areaTopArrows, *areaLeftArrows, *areaWidthArrows, *areaHeightArrows;
    QCheckBox *recordCursor, *drawAreaFrame, *drawCrossLines, *minimizeOnStart, *restoreOnStop,
        *previewOn, *overlayDrawing, *effectsOnOverlay, *recordAllMonitors;
    QLabel* currentMonitorLabel;
    QComboBox *currentMonitor, *videoPriority, *colourMode, *recordType;
    QLineEdit* updateRate;
    TUpDown* updateRateArrows;
    QLabel* captureStateLabel;
    QLabel* previewImage;
    QLabel *videoCodecLabel, *elapsedTimeLabel, *realCapturingFpsLabel, *currentCapturedFpsLabel,
        *capturedFramesLabel, *droppedFramesLabel;
    QPushButton *pauseOrResume, *stopAndClose, *openEffects, *openLastRecording;

    // Page "Options".
    QLineEdit* storageFolder;
    QToolButton* chooseStorageFolder;
    QComboBox* fileType;
    // What "Start Record" records: the region type, chosen on the visible page.
    QComboBox* recordTarget;
    QCheckBox* timeLimitOn;
    QLabel *timeLimitHoursLabel, *timeLimitMinutesLabel, *timeLimitSecondsLabel;
    QLineEdit *timeLimitHours, *timeLimitMinutes, *timeLimitSeconds;
    TUpDown *timeLimitHoursArrows, *timeLimitMinutesArrows, *timeLimitSecondsArrows;
    QSlider* playbackRate;
    // The rate in frames a second, and how fast a recording plays when not in real time.
    QLabel *playbackRateText, *playbackRateMaxText;
    QCheckBox* timeStampOn;
    QComboBox* colourDepth;
    QPushButton *openAvOptions, *openAbout, *startRecording, *stopRecording;

    // Status bar.
    QFrame* statusPanel;
    QProgressBar* savingProgress;
    QLabel* statusLabel;
    QPushButton* cancelSaving;

    // Main menu and tray menu.
    QAction* resetSettings;
    QAction *minimizeToTray, *quitProgram, *menuRecordArea, *menuRecordScreen, *menuRecordWindow,
        *menuStopRecording, *menuOpenEffects, *openGuide, *openCommentPage, *menuAbout;
    // One item for each preset, and "Custom", checked when the settings match none; also in
    // the tray menu.
    QMenu* presetsMenu;
    QAction* customPreset;
    QMenu* trayMenu;
    QAction *trayRecordArea, *trayRecordScreen, *trayRecordWindow, *trayStopRecording,
        *trayPauseOrResume, *trayOpenEffects, *trayElapsedTime, *trayOpenLastRecording,
        *trayShowWindow, *traySeparator, *trayExit;
    // "Replay" (checked while a replay runs) and "Save Replay", in the Capture and tray menus.
    QAction *menuReplay, *menuSaveReplay, *trayReplay, *traySaveReplay;
    QSystemTrayIcon* trayIcon;
    QTimer *startupHintTimer, *elapsedTimeTimer;
    // Ticks while the program waits for the recording thread before it ends.
    QTimer* runEndTimer;

    // Form state.
    std::string FLastFile;
    TCaptureTimer FTimerSettings;
    bool FCancelRequested = false;
    // The recording thread's statistics and preview pictures wait here for the window, the
    // last one only, so that a busy window holds up nothing but itself.
    std::atomic<bool> FUpdatePending{false};
    struct TPendingPreview {
        std::optional<TBitmap> Picture;
        bool Preview = false;
        bool Recording = false;
    };
    std::mutex FPreviewLock;
    std::optional<TPendingPreview> FPendingPreview;
    // The file the last notice of a save named.
    QString FSavedFile;
    // Where the trash holds the last recording when it was cancelled; empty otherwise.
    QString FLastFileInTrash;
    // What the recorder said during the run that goes on: errors and notices.
    QString FRunNotice;
    // From the run's start to its stop: what the recorder says then comes as no box. Before
    // (a start that fails) and after (the save) it may.
    bool FRunUnderWay = false;
    // The percentage of the replay being saved; -1 while none is.
    int FReplayPercent = -1;
    bool MainWindowHidden() const { return FMainWindowHidden; }

    // Settings handlers.
    void regionTypeClicked();
    void recordTargetChosen(int item);
    void areaBoxChanged(QLineEdit* box);
    void updateRateChanged();
    void readTimeLimit();
    void timeLimitOnClicked();
    void timeLimitBoxChanged(QLineEdit* box);
    void recordAllMonitorsClicked();
    void previewOnClicked();
    void colourListChanged(TPixelFormat colours);
    void playbackRateChanged();
    // The recorder's rates beside the slider.
    void ShowPlaybackRate();
    void chooseStorageFolderClicked();

    // Commands.
    void startRecordingClicked();
    void stopRecordingClicked();
    void stopRecordingTriggered() { stopRecordingClicked(); }
    void recordAreaTriggered();
    void recordScreenTriggered();
    void recordWindowTriggered();
    void pauseOrResumeClicked();
    void stopAndCloseClicked();
    void openLastRecordingClicked();
    void showAvOptions();
    void openEffectsClicked();
    // Starts a replay of the area the window is set to, keeping the seconds of the options,
    // or stops the one that runs (nothing more is saved).
    void replayToggled(bool on);
    void saveReplayTriggered();
    void cancelSavingClicked() { FCancelRequested = true; }
    void showWindowTriggered();
    void presetTriggered(const QString& preset);
    // Checks the preset the settings match; presets are not offered while a recording runs.
    void ShowCurrentPreset();
    void minimizeToTrayTriggered();
    void showAbout();
    void openGuideTriggered();
    void openCommentPageTriggered();
    void showStartupHint();
    void showElapsedTimeInTray();
    // The tray icon, its tooltip and the status text say whether a recording runs or pauses.
    void ShowRecordingState();
    void RestoreMainWindow();
    // Saves what recorders that died left behind, with progress, and says what became of it.
    void RecoverEarlierRecordings();
    void HideToTray();
    // Ends the program (Exit, a signal): a recording is stopped and saved first, its progress
    // shown as usual, and the event loop ends once the recording thread is done.
    void QuitKeepingRecording();
    // The texts of the start-up hint, with or without a tray to use.
    static QString StartupHint(bool trayAvailable);

    // Recorder events, on the GUI thread.
    void recorderStarted();
    void recorderStopped();
    void recorderPaused();
    void recorderResumed();
    void recorderUpdated();
    // A box while no recording runs; otherwise the status bar, the tray and a desktop notice.
    void recorderError(const std::string& message);
    void ShowRunNotice(const QString& text);
    void recorderPreview(TBitmap* previewBitmap, bool preview, bool recording);
    void recorderSaving(int percent, const std::string& statusCaption, bool& continueWork);
    void recorderOverlay(TBitmap& frame, int bmpWidth, int bmpHeight);
    // Tells the desktop where the recording went; a click on the notice opens its folder.
    void recorderSaved(const QString& fileName);
    void recorderReplaySaving(int percent);
    void recorderReplaySaved(const QString& fileName);
    // A recording was told to stop, by the user or by its time limit; recorderStopped
    // comes once its capture has ended.
    void recordingStopped();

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
    void SetStartValues();
    void SetDeferredStartValues();
    // Reads a number box; a text that is not a whole number is reported and gives false.
    bool BoxNumber(QLineEdit* box, int& number);
    TUpDown* ArrowsOf(QLineEdit* box) const;
    void SetRecordItemsEnabled(bool enabled);
    // Why a recording into Target cannot start; empty when it can.
    QString StartProblem(const std::string& target) const;
    // The Replay items say whether a replay runs, and Save Replay is there while it does.
    void ShowReplayItems();
    void ResetStatusBar();
    // The Pause button and the tray's Pause item, which say what a click does.
    void ShowPauseCommands(bool enabled, const QString& caption);
    // Runs Task on the GUI thread; a recording thread waits until it is done.
    template <class Task> void InGuiThread(Task&& task);
    // Runs Task on the GUI thread; a recording thread goes on meanwhile, so that a box the
    // task shows holds up the window only, never the recording.
    template <class Task> void InGuiThreadLater(Task task);

    std::unique_ptr<TOrvane> FOrvane;
    TfrmOption* FOptions;
    TDigitFilter* FDigitFilter;
    TAboutForm* FAboutForm;
    TfrmFilterEffects* FFilterEffects;
    THelpWindow* FHelpWindow;
    TSettingsStore* FSettings;
    bool FMainWindowHidden = false;
    // The state the tray icon shows.
    TRecordingState FIconState = TRecordingState::Idle;
    bool FQuitting = false;
    std::atomic<bool> FTimeStampWanted{true};
    std::atomic<bool> FClosing{false};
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

template <class Task> void TfrmMain::InGuiThreadLater(Task task) {
    if (FClosing) return;
    if (QThread::currentThread() == thread()) return task();
    QMetaObject::invokeMethod(
        this,
        [this, task = std::move(task)] {
            if (!FClosing) task();
        },
        Qt::QueuedConnection);
}

} // namespace vidmora
