#include "app/main_window.h"

#include "app/about_form.h"
#include "app/digit_filter.h"
#include "app/effects_dialog.h"
#include "app/help_window.h"
#include "app/option_dialog.h"
#include "app/radio_group.h"
#include "app/up_down.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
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

static void InitResources() {
    Q_INIT_RESOURCE(app);
}

namespace vidmora {

namespace {

constexpr int ClientWidth = 396;
constexpr int ClientHeight = 309;
constexpr int StatusBarHeight = 32;

template <class Widget> Widget* Place(Widget* widget, int left, int top, int width, int height) {
    widget->setGeometry(left, top, width, height);
    return widget;
}

QLabel* Caption(const QString& text, QWidget* parent, int left, int top, int width = 90) {
    return Place(new QLabel(text, parent), left, top, width, 20);
}

QLineEdit* NumberBox(const QString& text, QWidget* parent, int left, int top, int width = 44) {
    return Place(new QLineEdit(text, parent), left, top, width, 21);
}

QComboBox* DropDownList(const QStringList& items, int item, QWidget* parent, int left, int top,
                        int width) {
    auto* list = Place(new QComboBox(parent), left, top, width, 22);
    list->addItems(items);
    list->setCurrentIndex(item);
    return list;
}

} // namespace

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent), FOrvane(std::make_unique<TOrvane>()) {
    InitResources();
    setWindowTitle(QStringLiteral("Vidmora Screen"));
    // Every window of the program, the about box among them, shows the program's icon.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/vidmora/resources/vidmora.png")));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    FDigitFilter = new TDigitFilter(this);

    auto* client = new QWidget(this);
    client->setFixedSize(ClientWidth, ClientHeight);
    setCentralWidget(client);
    PageControl = Place(new QTabWidget(client), 0, 0, ClientWidth, ClientHeight - StatusBarHeight);
    TabSheetOrigOptions = new QWidget;
    TabSheetMyOptions = new QWidget;
    PageControl->addTab(TabSheetOrigOptions, QStringLiteral("Main Options"));
    PageControl->addTab(TabSheetMyOptions, QStringLiteral("Options"));
    BuildMainOptionsPage();
    BuildOptionsPage();
    BuildStatusBar(client);
    BuildMenus();

    Timer1 = new QTimer(this);
    Timer2 = new QTimer(this);
    for (QTimer* timer : {Timer1, Timer2}) {
        timer->setInterval(1000);
        timer->start();
    }
    FOptions = new TfrmOption(*FOrvane, *TrackBarPlayback, this);
    FAboutForm = new TAboutForm(this);
    FFilterEffects = new TfrmFilterEffects(*FOrvane, this);
    FHelpWindow = new THelpWindow(this);
    ConnectSettings();
    ConnectCommands();
    ConnectRecorder();
    FormCreate();
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmMain::BuildMainOptionsPage() {
    QWidget* page = TabSheetOrigOptions;
    RegSelect = Place(new TRadioGroup(QStringLiteral("Select Region Type"),
                                      {QStringLiteral("Region stable - region from windows"),
                                       QStringLiteral("Region stable - free hand mode"),
                                       QStringLiteral("Region moving by mouse"),
                                       QStringLiteral("Region stable - set values by user"),
                                       QStringLiteral("Region stable - full screen")},
                                      page),
                      4, 2, 236, 112);
    RegSelect->SetItemIndex(4);

    const auto areaBox = [&](const QString& caption, const QString& text, int row, QLineEdit*& box,
                             TUpDown*& arrows) {
        const int top = 118 + row * 23;
        Caption(caption, page, 4, top, 44);
        box = NumberBox(text, page, 50, top);
        arrows = Place(new TUpDown(box, 0, 100, page), 94, top, 15, 21);
    };
    areaBox(QStringLiteral("Top :"), QStringLiteral("0"), 0, Edit1, UpDownTop);
    areaBox(QStringLiteral("Left :"), QStringLiteral("0"), 1, Edit2, UpDownLeft);
    areaBox(QStringLiteral("Width :"), QStringLiteral("0"), 2, Edit3, UpDownWidth);
    areaBox(QStringLiteral("Height :"), QStringLiteral("0"), 3, Edit4, UpDownHeight);
    for (QLineEdit* box : {Edit1, Edit2})
        box->setEnabled(false);

    const auto checkBox = [&](const QString& caption, bool checked, int left, int top,
                              int width = 240) {
        auto* box = Place(new QCheckBox(caption, page), left, top, width, 18);
        box->setChecked(checked);
        return box;
    };
    CheckBox1 = checkBox(QStringLiteral("Record cursor in area capture"), true, 120, 118, 270);
    CheckBox3 = checkBox(QStringLiteral("Draw rectangle around area capture"), true, 120, 136, 270);
    CheckBox4 = checkBox(QStringLiteral("Draw cross rectangle line"), true, 120, 154, 270);
    CheckBox5 =
        checkBox(QStringLiteral("Minimize application before capture"), false, 120, 172, 270);
    CheckBox6 = checkBox(QStringLiteral("Restore application after capture"), true, 120, 190, 270);
    CheckBox8 = checkBox(QStringLiteral("Preview (on / off)"), false, 120, 208, 270);
    CheckBox2 =
        checkBox(QStringLiteral("Overlay drawing (preview and record)"), false, 120, 226, 270);
    CheckBox10 =
        checkBox(QStringLiteral("Add filter effects to overlay drawing"), false, 4, 250, 270);
    CheckBox7 = checkBox(QStringLiteral("Record from all monitors"), false, 4, 268, 200);

    LabelCurrentMonitor = Caption(QStringLiteral("Current monitor :"), page, 244, 4, 100);
    ComboBox4 = DropDownList({}, -1, page, 244, 22, 140);
    Caption(QStringLiteral("Video priority :"), page, 244, 46, 100);
    ComboBox1 =
        DropDownList({QStringLiteral("Idle"), QStringLiteral("Lowest"), QStringLiteral("Lower"),
                      QStringLiteral("Normal"), QStringLiteral("Higher"), QStringLiteral("Highest"),
                      QStringLiteral("TimeCritical")},
                     -1, page, 244, 64, 140);
    Caption(QStringLiteral("Color mode :"), page, 244, 88, 100);
    ComboBox3 = DropDownList({QStringLiteral("8 bit"), QStringLiteral("16 bit"),
                              QStringLiteral("24 bit"), QStringLiteral("32 bit")},
                             -1, page, 244, 106, 140);
    Caption(QStringLiteral("Rec Type :"), page, 4, 290, 100);
    ComboBox5 = DropDownList({QStringLiteral("No Compress"), QStringLiteral("Compress On Fly"),
                              QStringLiteral("Compress After Record")},
                             -1, page, 100, 290, 160);

    // Below the page's visible part, as in the original layout.
    auto* information = Place(new QGroupBox(QStringLiteral("Information"), page), 4, 320, 380, 150);
    const QStringList captions = {
        QStringLiteral("Video Codec :"),        QStringLiteral("Elapsed Time :"),
        QStringLiteral("Real Capturing F/S :"), QStringLiteral("Current Captured F/S :"),
        QStringLiteral("Captured Frames :"),    QStringLiteral("Droped Frames :")};
    QLabel** values[] = {&VideoCodec,         &ElapsedTime,    &RealCapturingFps,
                         &CurrentCapturedFps, &CapturedFrames, &DropedFrames};
    for (int i = 0; i < captions.size(); ++i) {
        Caption(captions[i], information, 8, 16 + i * 18, 130);
        *values[i] = Caption(QStringLiteral("-"), information, 140, 16 + i * 18, 230);
    }
    Caption(QStringLiteral("Update refresh rate :"), information, 8, 124, 130);
    Edit9 = NumberBox(QStringLiteral("250"), information, 140, 124);
    UpDown4 = Place(new TUpDown(Edit9, 0, 500, information), 184, 124, 15, 21);

    Label9 = Place(new QLabel(QStringLiteral("----"), page), 4, 476, 300, 18);
    Label9->setStyleSheet(QStringLiteral("color: red"));
    auto* panel1 = Place(new QLabel(QStringLiteral("Preview part..."), page), 4, 496, 300, 300);
    panel1->setAlignment(Qt::AlignCenter);
    panel1->setFrameShape(QFrame::Panel);
    Image1 = Place(new QLabel(panel1), 0, 0, 300, 300);
    Image1->setScaledContents(true);

    PauseBut = Place(new QPushButton(QStringLiteral("Pause"), page), 310, 476, 75, 25);
    PauseBut->setEnabled(false);
    ExitBut = Place(new QPushButton(QStringLiteral("Exit"), page), 310, 504, 75, 25);
    FilterEffectsBut = Place(new QPushButton(QStringLiteral("Effects"), page), 310, 532, 75, 25);
    Button1 = Place(new QPushButton(QStringLiteral("Preview AVI"), page), 310, 560, 75, 25);

    for (QLineEdit* box : {Edit1, Edit2, Edit3, Edit4, Edit9})
        box->installEventFilter(FDigitFilter);
}

void TfrmMain::BuildOptionsPage() {
    QWidget* page = TabSheetMyOptions;
    Caption(QStringLiteral("Storage"), page, 8, 12, 48);
    Edit8 = Place(new QLineEdit(page), 58, 11, 296, 22);
    BitBtn1 = Place(new QToolButton(page), 358, 10, 26, 24);
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    BitBtn1->setToolTip(QStringLiteral("Save To File"));

    CheckBox9 = Place(new QCheckBox(QStringLiteral("Timer capture on"), page), 8, 46, 128, 20);
    CheckBox9->setChecked(true);
    const auto timeBox = [&](const QString& caption, const QString& text, int left, int max,
                             QLabel*& label, QLineEdit*& box, TUpDown*& arrows) {
        label = Caption(caption, page, left, 46, 30);
        box = NumberBox(text, page, left + 30, 45, 30);
        arrows = Place(new TUpDown(box, 0, max, page), left + 60, 45, 15, 22);
        for (QWidget* widget : std::initializer_list<QWidget*>{label, box, arrows})
            widget->setEnabled(false);
        box->installEventFilter(FDigitFilter);
    };
    timeBox(QStringLiteral("Hour"), QStringLiteral("0"), 140, 99, LabelHour, Edit5, UpDown1);
    timeBox(QStringLiteral("Min"), QStringLiteral("10"), 222, 59, LabelMin, Edit6, UpDown2);
    timeBox(QStringLiteral("Sec"), QStringLiteral("0"), 304, 59, LabelSec, Edit7, UpDown3);

    Caption(QStringLiteral("Playback rate"), page, 8, 80, 120);
    TrackBarPlayback = Place(new QSlider(Qt::Horizontal, page), 8, 98, 250, 24);
    TrackBarPlayback->setRange(1, 5);
    TrackBarPlayback->setValue(1);
    TrackBarPlayback->setTickPosition(QSlider::TicksBelow);
    TrackBarPlayback->setPageStep(1);
    Caption(QStringLiteral("1 FPS Lo Disk"), page, 8, 122, 100);
    auto* fast = Caption(QStringLiteral("5 FPS Hi Disk"), page, 158, 122, 100);
    fast->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    CheckBoxTimeStamp = Place(new QCheckBox(QStringLiteral("TimeStamp"), page), 280, 100, 100, 20);
    CheckBoxTimeStamp->setChecked(true);

    ComboBox2 = DropDownList({QStringLiteral("8 bit - Low Color, Low Disk Space"),
                              QStringLiteral("24 bit - High Color, High Disk Space")},
                             -1, page, 8, 150, 250);
    AudVidOptBut = Place(new QPushButton(QStringLiteral("A/V Options"), page), 270, 149, 110, 25);
    AboutBut = Place(new QPushButton(QStringLiteral("About"), page), 270, 181, 110, 25);
    RecBut = Place(new QPushButton(QStringLiteral("Start Record"), page), 8, 186, 120, 30);
    StopBut = Place(new QPushButton(QStringLiteral("Full Stop"), page), 138, 186, 120, 30);
    StopBut->setEnabled(false);
}

void TfrmMain::BuildStatusBar(QWidget* parent) {
    Panel2 =
        Place(new QFrame(parent), 0, ClientHeight - StatusBarHeight, ClientWidth, StatusBarHeight);
    Panel2->setFrameShape(QFrame::Panel);
    Panel2->setFrameShadow(QFrame::Sunken);
    Progress = Place(new QProgressBar(Panel2), 2, 2, ClientWidth - 4, StatusBarHeight - 4);
    Progress->setRange(0, 100);
    Progress->setValue(0);
    Progress->setTextVisible(false);
    LStatus = Place(new QLabel(QStringLiteral("No Status"), Panel2), 8, 1, ClientWidth - 16, 14);
    LStatus->setEnabled(false);
    BCancel = Place(new QPushButton(QStringLiteral("Cancel"), Panel2), 4, 15, 103, 15);
    BCancel->setEnabled(false);
}

void TfrmMain::BuildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
    Exit1 = file->addAction(QStringLiteral("Minimize to Tray"));
    QMenu* capture = menuBar()->addMenu(QStringLiteral("Capture"));
    SelectArea1 = capture->addAction(QStringLiteral("Select Area Left Screen"));
    SelectLeftScreen1 = capture->addAction(QStringLiteral("Select Left Screen"));
    StopRecord1 = capture->addAction(QStringLiteral("Stop Record"));
    QMenu* help = menuBar()->addMenu(QStringLiteral("Help"));
    Help1 = help->addAction(QStringLiteral("Help"));
    CommentorBugReport1 = help->addAction(QStringLiteral("Comment or Bug Report"));
    About1 = help->addAction(QStringLiteral("About"));

    PopupMenu1 = new QMenu(this);
    SelectArea2 = PopupMenu1->addAction(QStringLiteral("Select Area Left Screen"));
    SelectLeftScreen2 = PopupMenu1->addAction(QStringLiteral("Select Left Screen"));
    Stop1 = PopupMenu1->addAction(QStringLiteral("Stop"));
    Stop1->setEnabled(false);
    ElapsedTimeMenu = PopupMenu1->addAction(QStringLiteral("- - - - - - - - - - "));
    OpenLastAVI1 = PopupMenu1->addAction(QStringLiteral("Open Last AVI"));
    Options1 = PopupMenu1->addAction(QStringLiteral("Options"));
    N2 = PopupMenu1->addAction(QStringLiteral("- - - - - - - - - - "));
    Exit2 = PopupMenu1->addAction(QStringLiteral("Exit"));

    CoolTrayIcon1 = new QSystemTrayIcon(windowIcon(), this);
    CoolTrayIcon1->setToolTip(QStringLiteral("Vidmora Screen 1"));
    CoolTrayIcon1->setContextMenu(PopupMenu1);
    CoolTrayIcon1->show();
}

} // namespace vidmora
