// The settings of the main window: each control writes its recorder property, and
// RegSelectClick copies every setting into the recorder at once.
#include "app/file_naming.h"
#include "app/main_window.h"
#include "app/message_boxes.h"
#include "app/option_dialog.h"
#include "app/radio_group.h"
#include "app/up_down.h"
#include "platform/core/paths.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <vector>

namespace vidmora {

namespace {

// The colours of the items of "Color mode :" and of the list on the "Options" page.
const std::vector<TPixelFormat> ColourModeItems = {pf8bit, pf16bit, pf24bit, pf32bit};
const std::vector<TPixelFormat> OptionsColourItems = {pf8bit, pf24bit};

} // namespace

void TfrmMain::FormCreate() {
    FCancelRequested = false;
    ComboBox1->setCurrentIndex(3);
    ComboBox5->setCurrentIndex(1);
    Edit8->setText(QString::fromStdString(DefaultStorageFolder()));
    // The rest needs every window of the program; it runs once the event loop does.
    QTimer::singleShot(0, this, [this] { WMInitSettings(); });
    PageControl->setTabVisible(PageControl->indexOf(TabSheetOrigOptions), false);
}

void TfrmMain::WMInitSettings() {
    ComboBox2->setCurrentIndex(0);
    FOrvane->SetColors(pf8bit);
    ComboBox4->clear();
    for (int monitor = 1; monitor <= FOrvane->MonitorCount(); ++monitor)
        ComboBox4->addItem(QString::number(monitor));
    ComboBox4->setCurrentIndex(FOrvane->CurrentMonitor() - 1);
    Edit1->setText(QStringLiteral("0"));
    Edit2->setText(QStringLiteral("0"));
    Edit3->setText(QStringLiteral("300"));
    Edit4->setText(QStringLiteral("300"));
    FOptions->LoadSettings();
    FOptions->ApplySettings();
}

void TfrmMain::ConnectSettings() {
    const std::pair<QCheckBox*, void (TOrvane::*)(bool)> plainChecks[] = {
        {CheckBox1, &TOrvane::SetRecordCursor},        {CheckBox3, &TOrvane::SetDrawAreaCapture},
        {CheckBox4, &TOrvane::SetLineRectClear},       {CheckBox5, &TOrvane::SetMinimizeAppOnStart},
        {CheckBox6, &TOrvane::SetRestoreAppOnStop},    {CheckBox2, &TOrvane::SetOvelayDrawing},
        {CheckBox10, &TOrvane::SetEffectToOvelayDraw},
    };
    for (const auto& [box, setter] : plainChecks)
        connect(box, &QCheckBox::toggled, this,
                [this, setter = setter](bool checked) { (*FOrvane.*setter)(checked); });
    connect(CheckBox8, &QCheckBox::toggled, this, [this] { CheckBox8Click(); });
    connect(CheckBox7, &QCheckBox::toggled, this, [this] { CheckBox7Click(); });
    connect(CheckBox9, &QCheckBox::toggled, this, [this] { CheckBox9Click(); });
    connect(CheckBoxTimeStamp, &QCheckBox::toggled, this,
            [this](bool checked) { FTimeStampWanted = checked; });

    // Lists react to the user only: an item selected in code raises nothing.
    connect(ComboBox4, &QComboBox::activated, this,
            [this](int item) { FOrvane->SetCurrentMonitor(item + 1); });
    connect(ComboBox1, &QComboBox::activated, this,
            [this](int item) { FOrvane->SetVideoPriority(static_cast<TThreadPriority>(item)); });
    connect(ComboBox5, &QComboBox::activated, this,
            [this](int item) { FOrvane->SetRecordType(static_cast<TTypeRecord>(item)); });
    connect(ComboBox3, &QComboBox::activated, this,
            [this](int item) { ColourListChange(ColourModeItems[item]); });
    connect(ComboBox2, &QComboBox::activated, this,
            [this](int item) { ColourListChange(OptionsColourItems[item]); });

    RegSelect->OnClick = [this] { RegSelectClick(); };
    for (QLineEdit* box : {Edit1, Edit2, Edit3, Edit4})
        connect(box, &QLineEdit::textChanged, this, [this, box] { AreaBoxChange(box); });
    connect(Edit9, &QLineEdit::textChanged, this, [this] { Edit9Change(); });
    for (QLineEdit* box : {Edit5, Edit6, Edit7})
        connect(box, &QLineEdit::textChanged, this, [this, box] { Edit5Change(box); });
    connect(TrackBarPlayback, &QSlider::valueChanged, this, [this] { TrackBarPlaybackChange(); });
    connect(BitBtn1, &QToolButton::clicked, this, [this] { BitBtn1Click(); });
}

bool TfrmMain::BoxNumber(QLineEdit* box, int& number) {
    bool valid = false;
    number = box->text().toInt(&valid);
    if (!valid)
        ShowMessage(this, QStringLiteral("'%1' is not a valid integer value").arg(box->text()));
    return valid;
}

TUpDown* TfrmMain::ArrowsOf(QLineEdit* box) const {
    if (box == Edit1) return UpDownTop;
    if (box == Edit2) return UpDownLeft;
    if (box == Edit3) return UpDownWidth;
    return UpDownHeight;
}

void TfrmMain::RegSelectClick() {
    if (FOrvane->Recording()) return;
    if (ComboBox1->currentIndex() >= 0)
        FOrvane->SetVideoPriority(static_cast<TThreadPriority>(ComboBox1->currentIndex()));
    if (ComboBox3->currentIndex() >= 0)
        FOrvane->SetColors(ColourModeItems[ComboBox3->currentIndex()]);
    if (ComboBox5->currentIndex() >= 0)
        FOrvane->SetRecordType(static_cast<TTypeRecord>(ComboBox5->currentIndex()));
    FOrvane->SetRecordCursor(CheckBox1->isChecked());
    FOrvane->SetOvelayDrawing(CheckBox2->isChecked());
    FOrvane->SetDrawAreaCapture(CheckBox3->isChecked());
    FOrvane->SetLineRectClear(CheckBox4->isChecked());
    FOrvane->SetMinimizeAppOnStart(CheckBox5->isChecked());
    FOrvane->SetRestoreAppOnStop(CheckBox6->isChecked());
    FOrvane->SetRecordAllMonitors(CheckBox7->isChecked());
    FOrvane->SetPreview(CheckBox8->isChecked());
    FOrvane->SetEffectToOvelayDraw(CheckBox10->isChecked());
    TimerRead();
    FOrvane->OnRecordStopped = [this](TOrvane*) { InGuiThread([this] { RecordStoppedNotice(); }); };

    TScreenArea& area = FOrvane->ScreenArea();
    const auto enableBoxes = [this](bool topLeft, bool size, bool frameChecks) {
        Edit1->setEnabled(topLeft);
        Edit2->setEnabled(topLeft);
        Edit3->setEnabled(size);
        Edit4->setEnabled(size);
        CheckBox3->setEnabled(frameChecks);
        CheckBox4->setEnabled(frameChecks);
    };
    const auto writeBoxesIntoArea = [&] {
        int number = 0;
        if (BoxNumber(Edit1, number)) area.SetScreenTop(number);
        if (BoxNumber(Edit2, number)) area.SetScreenLeft(number);
        if (BoxNumber(Edit3, number) && number >= 1) area.SetScreenWidth(number);
        if (BoxNumber(Edit4, number) && number >= 1) area.SetScreenHeight(number);
    };
    switch (RegSelect->ItemIndex()) {
    case 0:
    case 1:
        enableBoxes(false, false, true);
        area.SetScreenRegion(RegSelect->ItemIndex() == 0 ? SelObject : FreeHand);
        break;
    case 2:
        writeBoxesIntoArea();
        enableBoxes(false, true, true);
        area.SetScreenRegion(FixedMoving);
        break;
    case 3:
        writeBoxesIntoArea();
        enableBoxes(true, true, true);
        area.SetScreenRegion(FixedStable);
        break;
    case 4:
        Edit1->setText(QString::number(area.ScreenTop()));
        Edit2->setText(QString::number(area.ScreenLeft()));
        Edit3->setText(QString::number(area.ScreenWidth()));
        Edit4->setText(QString::number(area.ScreenHeight()));
        enableBoxes(false, false, false);
        FOrvane->SetAreaToScreen();
        area.SetScreenRegion(FullScreen);
        break;
    default:
        break;
    }
    for (QLineEdit* box : {Edit1, Edit2, Edit3, Edit4})
        ArrowsOf(box)->setEnabled(box->isEnabled());
}

void TfrmMain::AreaBoxChange(QLineEdit* box) {
    int left = 0, top = 0, width = 0, height = 0;
    FOrvane->GetScreenOrigin(left, top);
    FOrvane->GetScreenSize(width, height);
    UpDownTop->SetRange(top, height);
    UpDownLeft->SetRange(left, width);
    // A width or height below one pixel is no area.
    UpDownWidth->SetRange(std::max(1, left), width);
    UpDownHeight->SetRange(std::max(1, top), height);

    // A corrected text raises this handler again, which finishes the work.
    if (box->text().isEmpty()) return box->setText(QStringLiteral("0"));
    int number = 0;
    if (!BoxNumber(box, number)) return;
    TUpDown* arrows = ArrowsOf(box);
    if (number > arrows->Max()) return box->setText(QString::number(arrows->Max()));

    TScreenArea& area = FOrvane->ScreenArea();
    if (box == Edit1)
        area.SetScreenTop(number);
    else if (box == Edit2)
        area.SetScreenLeft(number);
    else if (number >= 1)
        box == Edit3 ? area.SetScreenWidth(number) : area.SetScreenHeight(number);
    if (!CheckBox8->isChecked()) RegSelectClick();
}

void TfrmMain::Edit9Change() {
    if (Edit9->text().isEmpty()) return Edit9->setText(QStringLiteral("0"));
    int number = 0;
    if (!BoxNumber(Edit9, number)) return;
    if (number > UpDown4->Max()) return Edit9->setText(QString::number(UpDown4->Max()));
    FOrvane->SetUpdateRate(number);
}

void TfrmMain::TimerRead() {
    int hour = 0, minute = 0, second = 0;
    if (!BoxNumber(Edit5, hour) || !BoxNumber(Edit6, minute) || !BoxNumber(Edit7, second)) return;
    FTimerSettings.TimerOn = CheckBox9->isChecked();
    FTimerSettings.Hour = static_cast<std::uint8_t>(hour);
    FTimerSettings.Min = static_cast<std::uint8_t>(minute);
    FTimerSettings.Sec = static_cast<std::uint8_t>(second);
    FOrvane->SetCaptureTimer(FTimerSettings);
}

void TfrmMain::CheckBox9Click() {
    TimerRead();
    const bool on = CheckBox9->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{
             LabelHour, LabelMin, LabelSec, Edit5, Edit6, Edit7, UpDown1, UpDown2, UpDown3})
        control->setEnabled(on);
}

void TfrmMain::Edit5Change(QLineEdit* box) {
    if (box->text().isEmpty()) return box->setText(QStringLiteral("0"));
    TimerRead();
}

void TfrmMain::CheckBox7Click() {
    FOrvane->SetRecordAllMonitors(CheckBox7->isChecked());
    ComboBox4->setEnabled(!CheckBox7->isChecked());
    LabelCurrentMonitor->setEnabled(!CheckBox7->isChecked());
}

void TfrmMain::CheckBox8Click() {
    RegSelectClick();
    FOrvane->SetPreview(CheckBox8->isChecked());
}

void TfrmMain::ColourListChange(TPixelFormat colours) {
    // A running recording keeps its frame format: the colour waits for its end.
    if (FOrvane->Recording())
        FPendingColours = colours;
    else
        FOrvane->SetColors(colours);
    // Only the compressors that take frames of the new depth are offered.
    FOptions->LoadSettings();
    FOptions->ApplySettings();
}

void TfrmMain::TrackBarPlaybackChange() {
    FOptions->ApplySettings();
}

void TfrmMain::BitBtn1Click() {
    QFileDialog dialog(this, QStringLiteral("Save To File"),
                       QString::fromStdString(FolderPart(Edit8->text().toStdString())));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("avi"));
    dialog.setNameFilters({QStringLiteral("Avi Files (*.avi)"), QStringLiteral("All Files (*)"),
                           QStringLiteral("Directories (*.)")});
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.selectFile(QStringLiteral("FileTemp.avi"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    Edit8->setText(
        QString::fromStdString(ChosenStorageFolder(dialog.selectedFiles().first().toStdString())));
}

} // namespace vidmora
