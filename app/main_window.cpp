// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_window.h"

#include "app/about_form.h"
#include "app/digit_filter.h"
#include "app/effects_dialog.h"
#include "app/file_type_box.h"
#include "app/help_window.h"
#include "app/option_dialog.h"
#include "app/presets.h"
#include "app/program_icon.h"
#include "app/radio_group.h"
#include "app/record_target.h"
#include "app/settings_store.h"
#include "app/up_down.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

// Builds the main window once, in the constructor: two tab pages, a status bar and the menus with
// the tray icon, each made by its own Build method. The controls go into member pointers that hold
// nothing usable before their Build method has run, so the dialogs, connections, settings store
// and start values that need them come afterwards. Small helpers make a widget and set its
// geometry in one expression; apart from the status bar's row, positions are fixed pixels within
// the parent. Qt's parent links own the widgets, actions and timers, so the raw pointers need no
// delete, while the recorder is held by a unique_ptr.
static void InitResources() {
    // The macro declares a function that must be found at global scope, so this wrapper stands
    // outside the namespace and the constructor calls it from inside.
    Q_INIT_RESOURCE(app);
}

namespace vidmora {

namespace {

// Size of the area below the menu bar, in pixels. The tab widget gets 309 - 32 = 277 of the height
// and the status bar the rest, so a change to either height moves both.
constexpr int ClientWidth = 396;
constexpr int ClientHeight = 309;
constexpr int StatusBarHeight = 32;

// Returns the widget with its own type, so that a caller can create, place and store it in one
// expression. Coordinates count from the parent's top left corner; no layout moves the widget
// later.
template <class Widget> Widget* Place(Widget* widget, int left, int top, int width, int height) {
    widget->setGeometry(left, top, width, height);
    return widget;
}

QLabel* Caption(const QString& text, QWidget* parent, int left, int top, int width = 90) {
    return Place(new QLabel(text, parent), left, top, width, 20);
}

// The box itself accepts any text; callers install FDigitFilter on it where they want digits.
QLineEdit* NumberBox(const QString& text, QWidget* parent, int left, int top, int width = 44) {
    return Place(new QLineEdit(text, parent), left, top, width, 21);
}

// An item of -1 leaves the list with nothing chosen.
QComboBox* DropDownList(const QStringList& items, int item, QWidget* parent, int left, int top,
                        int width) {
    auto* list = Place(new QComboBox(parent), left, top, width, 22);
    list->addItems(items);
    // Comes after addItems, because a combo box that was empty selects its first entry when items
    // arrive; set earlier, a wanted -1 would be lost.
    list->setCurrentIndex(item);
    return list;
}

} // namespace

// The recorder is made before the body runs, since the option and effects dialogs take a reference
// to it.
TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent), FOrvane(std::make_unique<TOrvane>()) {
    InitResources();
    setWindowTitle(QStringLiteral("Vidmora Screen"));
    // Every window of the program, the about box among them, shows the program's icon.
    QApplication::setWindowIcon(ProgramIcon());
    // Names the title bar's buttons one by one; maximize is left out because the window has a
    // fixed size.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // Must exist before the two pages are built, as both install it on their number boxes.
    FDigitFilter = new TDigitFilter(this);

    auto* client = new QWidget(this);
    client->setFixedSize(ClientWidth, ClientHeight);
    setCentralWidget(client);
    pages = Place(new QTabWidget(client), 0, 0, ClientWidth, ClientHeight - StatusBarHeight);
    // Made without a parent; addTab below hands each page to the tab widget, which then owns it.
    mainOptionsPage = new QWidget;
    optionsPage = new QWidget;
    pages->addTab(mainOptionsPage, QStringLiteral("Main Options"));
    pages->addTab(optionsPage, QStringLiteral("Options"));
    // The order matters at the end: BuildMenus takes the window's icon for the tray, so the
    // application icon must be set by then.
    BuildMainOptionsPage();
    BuildOptionsPage();
    BuildStatusBar(client);
    BuildMenus();

    startupHintTimer = new QTimer(this);
    elapsedTimeTimer = new QTimer(this);
    // Both tick once a second from here on, but a first tick can arrive only when an event loop
    // runs, so their handlers can be connected further down.
    for (QTimer* timer : {startupHintTimer, elapsedTimeTimer}) {
        timer->setInterval(1000);
        timer->start();
    }
    // Gets its interval of 20 ms here but is not started, unlike the two timers above.
    runEndTimer = new QTimer(this);
    runEndTimer->setInterval(20);
    // Takes the playback slider by reference, so BuildOptionsPage must have run.
    FOptions = new TfrmOption(*FOrvane, *playbackRate, this);
    FAboutForm = new TAboutForm(this);
    FFilterEffects = new TfrmFilterEffects(*FOrvane, this);
    FHelpWindow = new THelpWindow(this);
    ConnectSettings();
    ConnectCommands();
    ConnectRecorder();
    // Receives the whole window, so it is made once the controls and dialogs exist; SetStartValues
    // follows it.
    FSettings = new TSettingsStore(*this);
    SetStartValues();
    // Ties the window to its layout's size hint, so the user cannot resize it: the fixed client
    // area plus the menu bar.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // Gives the window its final size now, since the centring below reads rect().
    adjustSize();
    // Without a screen the window stays where the system puts it. Example: 1920 free pixels from x
    // 0 have their centre at 959, a window 396 wide has its own at 197, so it moves to x 762.
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmMain::BuildMainOptionsPage() {
    QWidget* page = mainOptionsPage;
    regionType = Place(new TRadioGroup(QStringLiteral("Select Region Type"),
                                       {QStringLiteral("Region stable - region from windows"),
                                        QStringLiteral("Region stable - free hand mode"),
                                        QStringLiteral("Region moving by mouse"),
                                        QStringLiteral("Region stable - set values by user"),
                                        QStringLiteral("Region stable - full screen")},
                                       page),
                       4, 2, 236, 112);
    regionType->SetItemIndex(4);

    // The last two parameters are references to member pointers, which the call fills. Rows are 23
    // pixels apart, so the four boxes start at 118, 141, 164 and 187.
    const auto areaBox = [&](const QString& caption, const QString& text, int row, QLineEdit*& box,
                             TUpDown*& arrows) {
        const int top = 118 + row * 23;
        Caption(caption, page, 4, top, 44);
        box = NumberBox(text, page, 50, top);
        // Made after the box, which it is given to work on. It stands at 94, right where the box
        // ends (50 + 44).
        arrows = Place(new TUpDown(box, 0, 100, page), 94, top, 15, 21);
    };
    areaBox(QStringLiteral("Top :"), QStringLiteral("0"), 0, areaTop, areaTopArrows);
    areaBox(QStringLiteral("Left :"), QStringLiteral("0"), 1, areaLeft, areaLeftArrows);
    areaBox(QStringLiteral("Width :"), QStringLiteral("0"), 2, areaWidth, areaWidthArrows);
    areaBox(QStringLiteral("Height :"), QStringLiteral("0"), 3, areaHeight, areaHeightArrows);
    for (QLineEdit* box : {areaTop, areaLeft})
        box->setEnabled(false);

    // The state is set before ConnectSettings runs, so these first values set off none of the
    // handlers connected there.
    const auto checkBox = [&](const QString& caption, bool checked, int left, int top,
                              int width = 240) {
        auto* box = Place(new QCheckBox(caption, page), left, top, width, 18);
        box->setChecked(checked);
        return box;
    };
    recordCursor = checkBox(QStringLiteral("Record cursor in area capture"), true, 120, 118, 270);
    drawAreaFrame =
        checkBox(QStringLiteral("Draw rectangle around area capture"), true, 120, 136, 270);
    drawCrossLines = checkBox(QStringLiteral("Draw cross rectangle line"), true, 120, 154, 270);
    minimizeOnStart =
        checkBox(QStringLiteral("Minimize application before capture"), false, 120, 172, 270);
    restoreOnStop =
        checkBox(QStringLiteral("Restore application after capture"), true, 120, 190, 270);
    previewOn = checkBox(QStringLiteral("Preview (on / off)"), false, 120, 208, 270);
    overlayDrawing =
        checkBox(QStringLiteral("Overlay drawing (preview and record)"), false, 120, 226, 270);
    effectsOnOverlay =
        checkBox(QStringLiteral("Add filter effects to overlay drawing"), false, 4, 250, 270);
    recordAllMonitors = checkBox(QStringLiteral("Record from all monitors"), false, 4, 268, 200);

    currentMonitorLabel = Caption(QStringLiteral("Current monitor :"), page, 244, 4, 100);
    // Starts with no entries, hence no selection; this method adds no monitors.
    currentMonitor = DropDownList({}, -1, page, 244, 22, 140);
    Caption(QStringLiteral("Video priority :"), page, 244, 46, 100);
    videoPriority =
        DropDownList({QStringLiteral("Idle"), QStringLiteral("Lowest"), QStringLiteral("Lower"),
                      QStringLiteral("Normal"), QStringLiteral("Higher"), QStringLiteral("Highest"),
                      QStringLiteral("TimeCritical")},
                     -1, page, 244, 64, 140);
    Caption(QStringLiteral("Color mode :"), page, 244, 88, 100);
    colourMode = DropDownList({QStringLiteral("8 bit"), QStringLiteral("16 bit"),
                               QStringLiteral("24 bit"), QStringLiteral("32 bit")},
                              -1, page, 244, 106, 140);
    // The tab widget is 277 pixels high, so controls from 290 down are out of sight, yet they
    // exist and can be read and set like the visible ones.
    Caption(QStringLiteral("Rec Type :"), page, 4, 290, 100);
    recordType = DropDownList({QStringLiteral("No Compress"), QStringLiteral("Compress On Fly"),
                               QStringLiteral("Compress After Record")},
                              -1, page, 100, 290, 160);

    // Below the page's visible part, as in the original layout.
    auto* information = Place(new QGroupBox(QStringLiteral("Information"), page), 4, 320, 380, 150);
    // Captions and values are matched by position. The loop below counts the captions, so a new
    // caption needs its label pointer at the same place, or the loop reads past the end of values.
    const QStringList captions = {
        QStringLiteral("Video Codec :"),        QStringLiteral("Elapsed Time :"),
        QStringLiteral("Real Capturing F/S :"), QStringLiteral("Current Captured F/S :"),
        QStringLiteral("Captured Frames :"),    QStringLiteral("Droped Frames :")};
    QLabel** values[] = {&videoCodecLabel,         &elapsedTimeLabel,    &realCapturingFpsLabel,
                         &currentCapturedFpsLabel, &capturedFramesLabel, &droppedFramesLabel};
    // Rows are 18 pixels apart: the first is at 16 and the sixth at 16 + 5 * 18 = 106, which
    // leaves 124 for the refresh rate.
    for (int i = 0; i < captions.size(); ++i) {
        Caption(captions[i], information, 8, 16 + i * 18, 130);
        *values[i] = Caption(QStringLiteral("-"), information, 140, 16 + i * 18, 230);
    }
    Caption(QStringLiteral("Update refresh rate :"), information, 8, 124, 130);
    updateRate = NumberBox(QStringLiteral("250"), information, 140, 124);
    updateRateArrows = Place(new TUpDown(updateRate, 0, 500, information), 184, 124, 15, 21);

    captureStateLabel = Place(new QLabel(QStringLiteral("----"), page), 4, 476, 300, 18);
    captureStateLabel->setStyleSheet(QStringLiteral("color: red"));
    auto* previewPanel =
        Place(new QLabel(QStringLiteral("Preview part..."), page), 4, 496, 300, 300);
    previewPanel->setAlignment(Qt::AlignCenter);
    previewPanel->setFrameShape(QFrame::Panel);
    // A child that covers the whole panel; while it has no picture, the panel's text shows
    // through.
    previewImage = Place(new QLabel(previewPanel), 0, 0, 300, 300);
    // Stretches a picture to 300 by 300 without keeping its proportions: one of 600 by 300 is
    // shown at half its width and full height.
    previewImage->setScaledContents(true);

    pauseOrResume = Place(new QPushButton(QStringLiteral("Pause"), page), 310, 476, 75, 25);
    pauseOrResume->setEnabled(false);
    stopAndClose = Place(new QPushButton(QStringLiteral("Exit"), page), 310, 504, 75, 25);
    openEffects = Place(new QPushButton(QStringLiteral("Effects"), page), 310, 532, 75, 25);
    openLastRecording =
        Place(new QPushButton(QStringLiteral("Preview AVI"), page), 310, 560, 75, 25);

    // Runs last because the boxes must exist; the time limit boxes on the other page get the
    // filter in timeBox.
    for (QLineEdit* box : {areaTop, areaLeft, areaWidth, areaHeight, updateRate})
        box->installEventFilter(FDigitFilter);
}

void TfrmMain::BuildOptionsPage() {
    QWidget* page = optionsPage;
    Caption(QStringLiteral("Storage"), page, 8, 12, 48);
    storageFolder = Place(new QLineEdit(page), 58, 11, 296, 22);
    chooseStorageFolder = Place(new QToolButton(page), 358, 10, 26, 24);
    chooseStorageFolder->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    chooseStorageFolder->setToolTip(QStringLiteral("Choose the storage folder"));

    timeLimitOn = Place(new QCheckBox(QStringLiteral("Timer capture on"), page), 8, 46, 128, 20);
    timeLimitOn->setChecked(true);
    // Lays out caption, box and arrows from one left edge. Hour starts at 140, its box at 170 and
    // its arrows at 200, which end at 215, before Min at 222. The max bounds the arrows.
    const auto timeBox = [&](const QString& caption, const QString& text, int left, int max,
                             QLabel*& label, QLineEdit*& box, TUpDown*& arrows) {
        label = Caption(caption, page, left, 46, 30);
        box = NumberBox(text, page, left + 30, 45, 30);
        arrows = Place(new TUpDown(box, 0, max, page), left + 60, 45, 15, 22);
        box->installEventFilter(FDigitFilter);
    };
    timeBox(QStringLiteral("Hour"), QStringLiteral("0"), 140, 99, timeLimitHoursLabel,
            timeLimitHours, timeLimitHoursArrows);
    // With the check box on, the limit starts at ten minutes.
    timeBox(QStringLiteral("Min"), QStringLiteral("10"), 222, 59, timeLimitMinutesLabel,
            timeLimitMinutes, timeLimitMinutesArrows);
    timeBox(QStringLiteral("Sec"), QStringLiteral("0"), 304, 59, timeLimitSecondsLabel,
            timeLimitSeconds, timeLimitSecondsArrows);

    Caption(QStringLiteral("Playback rate:"), page, 8, 80, 90);
    playbackRateText = Caption(QStringLiteral("1 fps"), page, 98, 80, 290);
    playbackRate = Place(new QSlider(Qt::Horizontal, page), 8, 98, 250, 24);
    playbackRate->setRange(1, 5);
    playbackRate->setValue(1);
    playbackRate->setTickPosition(QSlider::TicksBelow);
    // Qt's default page step of 10 would jump from one end of this short range to the other.
    playbackRate->setPageStep(1);
    Caption(QStringLiteral("1 FPS Lo Disk"), page, 8, 122, 100);
    playbackRateMaxText = Caption(QStringLiteral("5 FPS Hi Disk"), page, 138, 122, 120);
    playbackRateMaxText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Keeps the right caption in step when the range is changed later: a maximum of 30 gives "30
    // FPS Hi Disk". The range set above came before this connection, so the first text is written
    // by hand.
    connect(playbackRate, &QSlider::rangeChanged, this, [this](int, int max) {
        playbackRateMaxText->setText(QStringLiteral("%1 FPS Hi Disk").arg(max));
    });
    timeStampOn = Place(new QCheckBox(QStringLiteral("TimeStamp"), page), 280, 100, 100, 20);
    timeStampOn->setChecked(true);

    colourDepth = DropDownList({QStringLiteral("8 bit - Low Color, Low Disk Space"),
                                QStringLiteral("24 bit - High Color, High Disk Space")},
                               -1, page, 8, 150, 250);
    openAvOptions = Place(new QPushButton(QStringLiteral("A/V Options"), page), 270, 149, 110, 25);
    openAbout = Place(new QPushButton(QStringLiteral("About"), page), 270, 181, 110, 25);
    startRecording = Place(new QPushButton(QStringLiteral("Start Record"), page), 8, 186, 120, 30);
    stopRecording = Place(new QPushButton(QStringLiteral("Full Stop"), page), 138, 186, 120, 30);
    // Nothing is being recorded yet, so there is nothing to stop.
    stopRecording->setEnabled(false);
    Caption(QStringLiteral("Record"), page, 8, 226, 46);
    recordTarget = Place(MakeRecordTargetBox(page), 54, 223, 196, 24);
    Caption(QStringLiteral("Type"), page, 258, 226, 32);
    fileType = Place(MakeFileTypeBox(page), 290, 223, 98, 24);
}

void TfrmMain::BuildStatusBar(QWidget* parent) {
    // A plain frame at the bottom of the client area, not QMainWindow's own status bar.
    statusPanel =
        Place(new QFrame(parent), 0, ClientHeight - StatusBarHeight, ClientWidth, StatusBarHeight);
    statusPanel->setFrameShape(QFrame::Panel);
    statusPanel->setFrameShadow(QFrame::Sunken);
    // The text takes the room the progress bar and Cancel leave; those two show while a
    // recording is saved or deleted.
    auto* row = new QHBoxLayout(statusPanel);
    row->setContentsMargins(6, 2, 3, 2);
    row->setSpacing(6);
    statusLabel = new QLabel(QStringLiteral("No Status"), statusPanel);
    statusLabel->setEnabled(false);
    statusLabel->setMinimumWidth(0);
    // Alone has a stretch, so it takes the spare width. Of the panel's 396 pixels, 385 remain
    // inside the frame line and margins; with the bar, Cancel and two gaps shown, the text keeps
    // 385 - 120 - 103 - 12 = 150.
    row->addWidget(statusLabel, 1);
    savingProgress = new QProgressBar(statusPanel);
    savingProgress->setRange(0, 100);
    savingProgress->setValue(0);
    savingProgress->setTextVisible(false);
    savingProgress->setFixedSize(120, 16);
    row->addWidget(savingProgress);
    cancelSaving = new QPushButton(QStringLiteral("Cancel"), statusPanel);
    cancelSaving->setEnabled(false);
    // 26 high: the panel's 32 less its frame line and the 2 pixel margin, above and below.
    cancelSaving->setFixedSize(103, StatusBarHeight - 6);
    row->addWidget(cancelSaving);
    // Hidden explicitly, so that showing the window does not bring them up; a hidden widget takes
    // no room in the row.
    savingProgress->hide();
    cancelSaving->hide();
}

void TfrmMain::BuildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
    minimizeToTray = file->addAction(QStringLiteral("Minimize to Tray"));
    resetSettings = file->addAction(QStringLiteral("Reset Settings"));
    file->addSeparator();
    quitProgram = file->addAction(QStringLiteral("Quit"));
    quitProgram->setShortcut(QKeySequence::Quit);
    QMenu* capture = menuBar()->addMenu(QStringLiteral("Capture"));
    menuRecordArea = capture->addAction(QStringLiteral("Select Area Left Screen"));
    menuRecordScreen = capture->addAction(QStringLiteral("Select Left Screen"));
    menuRecordWindow = capture->addAction(QStringLiteral("Select Window"));
    menuStopRecording = capture->addAction(QStringLiteral("Stop Record"));
    menuReplay = capture->addAction(QStringLiteral("Replay"));
    menuSaveReplay = capture->addAction(QStringLiteral("Save Replay"));
    menuOpenEffects = capture->addAction(QStringLiteral("Effects..."));
    presetsMenu = menuBar()->addMenu(QStringLiteral("Presets"));
    // The group is exclusive by default, so checking one preset, or Custom, clears the others. It
    // returns each action it is given, which lets the calls be chained.
    auto* presetChoice = new QActionGroup(this);
    for (const QString& name : PresetNames())
        presetChoice->addAction(presetsMenu->addAction(name))->setCheckable(true);
    presetsMenu->addSeparator();
    customPreset = presetChoice->addAction(presetsMenu->addAction(CustomPreset));
    customPreset->setCheckable(true);
    // It only says that the settings match none of the presets.
    customPreset->setEnabled(false);
    QMenu* help = menuBar()->addMenu(QStringLiteral("Help"));
    openGuide = help->addAction(QStringLiteral("Help"));
    openCommentPage = help->addAction(QStringLiteral("Comment or Bug Report"));
    menuAbout = help->addAction(QStringLiteral("About"));

    // A parent is needed here, because the tray icon does not take ownership of its context menu.
    trayMenu = new QMenu(this);
    trayRecordArea = trayMenu->addAction(QStringLiteral("Select Area Left Screen"));
    trayRecordScreen = trayMenu->addAction(QStringLiteral("Select Left Screen"));
    trayRecordWindow = trayMenu->addAction(QStringLiteral("Select Window"));
    trayStopRecording = trayMenu->addAction(QStringLiteral("Stop"));
    trayStopRecording->setEnabled(false);
    trayPauseOrResume = trayMenu->addAction(QStringLiteral("Pause"));
    trayPauseOrResume->setEnabled(false);
    trayReplay = trayMenu->addAction(QStringLiteral("Replay"));
    traySaveReplay = trayMenu->addAction(QStringLiteral("Save Replay"));
    // The Capture menu and the tray have separate actions for the same command, so a change of
    // state has to be made on both.
    for (QAction* replay : {menuReplay, trayReplay})
        replay->setCheckable(true);
    // Disabled at the start, as no replay runs that could be saved.
    for (QAction* save : {menuSaveReplay, traySaveReplay})
        save->setEnabled(false);
    // An ordinary action whose text is a placeholder, kept in a member so that the text can be
    // replaced.
    trayElapsedTime = trayMenu->addAction(QStringLiteral("- - - - - - - - - - "));
    trayOpenLastRecording = trayMenu->addAction(QStringLiteral("Open Last AVI"));
    trayShowWindow = trayMenu->addAction(QStringLiteral("Options"));
    trayOpenEffects = trayMenu->addAction(QStringLiteral("Effects..."));
    // The same menu object as in the menu bar, so its check marks and enabled states agree in both
    // places without extra code.
    trayMenu->addMenu(presetsMenu);
    // An action with a dashed text, not a real separator, so unlike one it can be triggered.
    traySeparator = trayMenu->addAction(QStringLiteral("- - - - - - - - - - "));
    trayExit = trayMenu->addAction(QStringLiteral("Exit"));

    // The window has no icon of its own, so windowIcon() gives the application's, set at the start
    // of the constructor.
    trayIcon = new QSystemTrayIcon(windowIcon(), this);
    trayIcon->setToolTip(QStringLiteral("Vidmora Screen 1"));
    trayIcon->setContextMenu(trayMenu);
    trayIcon->show();
}

} // namespace vidmora
