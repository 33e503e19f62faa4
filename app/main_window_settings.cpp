// SPDX-License-Identifier: GPL-3.0-or-later
// The settings of the main window: each control writes its recorder property, and
// regionTypeClicked copies every setting into the recorder at once.
#include "app/file_naming.h"
#include "app/main_window.h"
#include "app/message_boxes.h"
#include "app/option_dialog.h"
#include "app/radio_group.h"
#include "app/record_target.h"
#include "app/settings_store.h"
#include "app/up_down.h"
#include "engine/playback_speed.h"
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
// The position in each list is the item number of its box, so the order must match the box's
// items. The same item means different depths: item 1 is 16 bit in the first list and 24 bit in
// this one.
const std::vector<TPixelFormat> OptionsColourItems = {pf8bit, pf24bit};

} // namespace

// Choosing items in code does not raise activated, so these values reach the recorder only when
// regionTypeClicked copies them.
void TfrmMain::SetStartValues() {
    FCancelRequested = false;
    videoPriority->setCurrentIndex(3);
    recordType->setCurrentIndex(1);
    storageFolder->setText(QString::fromStdString(DefaultStorageFolder()));
    // The rest needs every window of the program; it runs once the event loop does.
    QTimer::singleShot(0, this, [this] { SetDeferredStartValues(); });
    // Hiding the tab leaves its page and controls in place, so they can still be read and set.
    pages->setTabVisible(pages->indexOf(mainOptionsPage), false);
}

void TfrmMain::SetDeferredStartValues() {
    colourDepth->setCurrentIndex(0);
    // Told to the recorder directly, as setCurrentIndex above raises nothing. It comes before
    // LoadSettings because the compressors offered there depend on the depth.
    FOrvane->SetColors(pf8bit);
    currentMonitor->clear();
    for (int monitor = 1; monitor <= FOrvane->MonitorCount(); ++monitor)
        currentMonitor->addItem(QString::number(monitor));
    // Monitors count from 1 and list items from 0: monitor 2 is item 1.
    currentMonitor->setCurrentIndex(FOrvane->CurrentMonitor() - 1);
    areaTop->setText(QStringLiteral("0"));
    areaLeft->setText(QStringLiteral("0"));
    areaWidth->setText(QStringLiteral("300"));
    areaHeight->setText(QStringLiteral("300"));
    FOptions->LoadSettings();
    FOptions->ApplySettings();
    // Comes last, when all the start values are in place and applied.
    FSettings->StartValuesSet();
}

// Checks that need nothing but a recorder setter go through the table; those with further work
// have handlers of their own. regionTypeClicked writes the same settings again in bulk, so a new
// setting belongs in both places. Unlike the lists, toggled is raised by setChecked in code too.
void TfrmMain::ConnectSettings() {
    const std::pair<QCheckBox*, void (TOrvane::*)(bool)> plainChecks[] = {
        {recordCursor, &TOrvane::SetRecordCursor},
        {drawAreaFrame, &TOrvane::SetDrawAreaCapture},
        {drawCrossLines, &TOrvane::SetLineRectClear},
        {minimizeOnStart, &TOrvane::SetMinimizeAppOnStart},
        {restoreOnStop, &TOrvane::SetRestoreAppOnStop},
        {overlayDrawing, &TOrvane::SetOvelayDrawing},
        {effectsOnOverlay, &TOrvane::SetEffectToOvelayDraw},
    };
    for (const auto& [box, setter] : plainChecks)
        connect(box, &QCheckBox::toggled, this,
                [this, setter = setter](bool checked) { (*FOrvane.*setter)(checked); });
    connect(previewOn, &QCheckBox::toggled, this, [this] { previewOnClicked(); });
    connect(recordAllMonitors, &QCheckBox::toggled, this, [this] { recordAllMonitorsClicked(); });
    connect(timeLimitOn, &QCheckBox::toggled, this, [this] { timeLimitOnClicked(); });
    // Only the flag is stored here. The recorder reads it through OnTimeStampWanted, possibly on
    // its own thread, which is why it is read with load().
    connect(timeStampOn, &QCheckBox::toggled, this,
            [this](bool checked) { FTimeStampWanted = checked; });

    // Lists react to the user only: an item selected in code raises nothing.
    connect(currentMonitor, &QComboBox::activated, this,
            [this](int item) { FOrvane->SetCurrentMonitor(item + 1); });
    // The item number is cast straight to the enum, so the box's items must keep the enum's order.
    // The same holds for the record type below.
    connect(videoPriority, &QComboBox::activated, this,
            [this](int item) { FOrvane->SetVideoPriority(static_cast<TThreadPriority>(item)); });
    connect(recordType, &QComboBox::activated, this,
            [this](int item) { FOrvane->SetRecordType(static_cast<TTypeRecord>(item)); });
    connect(colourMode, &QComboBox::activated, this,
            [this](int item) { colourListChanged(ColourModeItems[item]); });
    connect(colourDepth, &QComboBox::activated, this,
            [this](int item) { colourListChanged(OptionsColourItems[item]); });

    regionType->OnClick = [this] { regionTypeClicked(); };
    connect(recordTarget, &QComboBox::activated, this,
            [this](int item) { recordTargetChosen(item); });
    // textChanged is also raised by setText, and the handlers rely on that: they correct a text
    // and let the signal bring them back with the corrected one.
    for (QLineEdit* box : {areaTop, areaLeft, areaWidth, areaHeight})
        connect(box, &QLineEdit::textChanged, this, [this, box] { areaBoxChanged(box); });
    connect(updateRate, &QLineEdit::textChanged, this, [this] { updateRateChanged(); });
    for (QLineEdit* box : {timeLimitHours, timeLimitMinutes, timeLimitSeconds})
        connect(box, &QLineEdit::textChanged, this, [this, box] { timeLimitBoxChanged(box); });
    connect(playbackRate, &QSlider::valueChanged, this, [this] { playbackRateChanged(); });
    // The rate's text is refreshed after the options have been applied, so it shows what the
    // recorder holds and not where the slider stands.
    FOptions->OnApplied = [this] { ShowPlaybackRate(); };
    connect(chooseStorageFolder, &QToolButton::clicked, this,
            [this] { chooseStorageFolderClicked(); });
}

// Reads a whole number and tells the user itself when the text is none, so callers need only stop.
// On failure the number is overwritten with 0: "12a" gives false and 0, so the result must be
// looked at before the number is used. An empty text fails too, which is why the change handlers
// turn it into "0" first.
bool TfrmMain::BoxNumber(QLineEdit* box, int& number) {
    bool valid = false;
    number = box->text().toInt(&valid);
    if (!valid)
        ShowMessage(this, QStringLiteral("'%1' is not a valid integer value").arg(box->text()));
    return valid;
}

// Any box other than the first three gets the height arrows, so pass only the four area boxes.
TUpDown* TfrmMain::ArrowsOf(QLineEdit* box) const {
    if (box == areaTop) return areaTopArrows;
    if (box == areaLeft) return areaLeftArrows;
    if (box == areaWidth) return areaWidthArrows;
    return areaHeightArrows;
}

// Copies the controls into the recorder, then sets up the area for the chosen region type. It is
// more than a click handler: the preview check, the area boxes, the target list and the end of a
// run call it to bring the recorder in line with the window.
void TfrmMain::regionTypeClicked() {
    if (videoPriority->currentIndex() >= 0)
        FOrvane->SetVideoPriority(static_cast<TThreadPriority>(videoPriority->currentIndex()));
    // A box with nothing chosen has index -1, which would read outside the list.
    if (colourMode->currentIndex() >= 0)
        FOrvane->SetColors(ColourModeItems[colourMode->currentIndex()]);
    if (recordType->currentIndex() >= 0)
        FOrvane->SetRecordType(static_cast<TTypeRecord>(recordType->currentIndex()));
    FOrvane->SetRecordCursor(recordCursor->isChecked());
    FOrvane->SetOvelayDrawing(overlayDrawing->isChecked());
    FOrvane->SetDrawAreaCapture(drawAreaFrame->isChecked());
    FOrvane->SetLineRectClear(drawCrossLines->isChecked());
    FOrvane->SetMinimizeAppOnStart(minimizeOnStart->isChecked());
    FOrvane->SetRestoreAppOnStop(restoreOnStop->isChecked());
    FOrvane->SetRecordAllMonitors(recordAllMonitors->isChecked());
    FOrvane->SetPreview(previewOn->isChecked());
    FOrvane->SetEffectToOvelayDraw(effectsOnOverlay->isChecked());
    readTimeLimit();
    // Assigning replaces the handler, so repeated calls do not pile up messages. The call is
    // posted and the recorder does not wait for it.
    FOrvane->OnRecordStopped = [this](TOrvane*) {
        InGuiThreadLater([this] { recordingStopped(); });
    };

    // A reference to the recorder's own area: each setter below takes effect there at once.
    TScreenArea& area = FOrvane->ScreenArea();
    const auto enableBoxes = [this](bool topLeft, bool size, bool frameChecks) {
        areaTop->setEnabled(topLeft);
        areaLeft->setEnabled(topLeft);
        areaWidth->setEnabled(size);
        areaHeight->setEnabled(size);
        drawAreaFrame->setEnabled(frameChecks);
        drawCrossLines->setEnabled(frameChecks);
    };
    // Each box stands alone: one that holds no number, or a width or height below 1, leaves that
    // value of the area as it was. Boxes of 10, 20, 0 and 200 set top 10, left 20 and height 200
    // and keep the old width.
    const auto writeBoxesIntoArea = [&] {
        int number = 0;
        if (BoxNumber(areaTop, number)) area.SetScreenTop(number);
        if (BoxNumber(areaLeft, number)) area.SetScreenLeft(number);
        if (BoxNumber(areaWidth, number) && number >= 1) area.SetScreenWidth(number);
        if (BoxNumber(areaHeight, number) && number >= 1) area.SetScreenHeight(number);
    };
    switch (regionType->ItemIndex()) {
    // The user picks the place and size on the screen, so the boxes are locked. The frame checks
    // stay open.
    case 0:
    case 1:
        enableBoxes(false, false, true);
        area.SetScreenRegion(regionType->ItemIndex() == 0 ? SelObject : FreeHand);
        break;
    // The size is fixed but the place moves, so only width and height can be typed.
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
    // Nothing is left to choose, so boxes and frame checks are all locked. A text that really
    // changes raises areaBoxChanged, which may call this method again; setting an equal text
    // raises nothing, and that ends the round.
    case 4:
        areaTop->setText(QString::number(area.ScreenTop()));
        areaLeft->setText(QString::number(area.ScreenLeft()));
        areaWidth->setText(QString::number(area.ScreenWidth()));
        areaHeight->setText(QString::number(area.ScreenHeight()));
        enableBoxes(false, false, false);
        FOrvane->SetAreaToScreen();
        area.SetScreenRegion(FullScreen);
        break;
    // With no region chosen the area stays as it is, though the settings above have been copied.
    default:
        break;
    }
    for (QLineEdit* box : {areaTop, areaLeft, areaWidth, areaHeight})
        ArrowsOf(box)->setEnabled(box->isEnabled());
    // Done last, as it shows the rectangle the cases above have settled.
    ShowRecordTarget(*recordTarget, regionType->ItemIndex(), area.Rect());
}

void TfrmMain::recordTargetChosen(int item) {
    // A new region type applies the settings through its handler; the same one applies them
    // here.
    const int region = RegionItemOfTarget(item);
    if (regionType->ItemIndex() == region)
        regionTypeClicked();
    else
        regionType->SetItemIndex(region);
}

// Runs on every change of an area box, typed or set in code. It renews the arrows' ranges,
// corrects the text if needed, and only then writes the number into the recorder's area.
void TfrmMain::areaBoxChanged(QLineEdit* box) {
    int left = 0, top = 0, width = 0, height = 0;
    // Asked for each time, since the limits follow the recorder's current screen. With origin 0, 0
    // and a size of 1920 by 1080, width runs from 1 to 1920 and height from 1 to 1080.
    FOrvane->GetScreenOrigin(left, top);
    FOrvane->GetScreenSize(width, height);
    areaTopArrows->SetRange(top, height);
    areaLeftArrows->SetRange(left, width);
    // A width or height below one pixel is no area.
    areaWidthArrows->SetRange(std::max(1, left), width);
    areaHeightArrows->SetRange(std::max(1, top), height);

    // A corrected text raises this handler again, which finishes the work.
    if (box->text().isEmpty()) return box->setText(QStringLiteral("0"));
    int number = 0;
    if (!BoxNumber(box, number)) return;
    TUpDown* arrows = ArrowsOf(box);
    // With a maximum of 1920, typing 5000 sets the text to "1920"; the nested call writes 1920
    // into the area, and this one ends without writing 5000.
    if (number > arrows->Max()) return box->setText(QString::number(arrows->Max()));

    TScreenArea& area = FOrvane->ScreenArea();
    // Zero is a valid top or left but no width or height: a size box that was emptied, and so
    // reads "0", leaves the area's size alone until a number from 1 up is typed.
    if (box == areaTop)
        area.SetScreenTop(number);
    else if (box == areaLeft)
        area.SetScreenLeft(number);
    else if (number >= 1)
        box == areaWidth ? area.SetScreenWidth(number) : area.SetScreenHeight(number);
    // With the preview on, only the target list is renewed. Otherwise all the settings are applied
    // again, which renews that list as well.
    if (previewOn->isChecked())
        ShowRecordTarget(*recordTarget, regionType->ItemIndex(), area.Rect());
    else
        regionTypeClicked();
}

// Corrects the text the way areaBoxChanged does: an empty box becomes "0" and a number above the
// arrows' maximum becomes that maximum. Each correction comes back here, so the recorder gets only
// the final number.
void TfrmMain::updateRateChanged() {
    if (updateRate->text().isEmpty()) return updateRate->setText(QStringLiteral("0"));
    int number = 0;
    if (!BoxNumber(updateRate, number)) return;
    if (number > updateRateArrows->Max())
        return updateRate->setText(QString::number(updateRateArrows->Max()));
    FOrvane->SetUpdateRate(number);
}

void TfrmMain::readTimeLimit() {
    int hour = 0, minute = 0, second = 0;
    // All three boxes must hold numbers or nothing changes, the on switch included. The first bad
    // box ends the reading, so the user sees one message and not three.
    if (!BoxNumber(timeLimitHours, hour) || !BoxNumber(timeLimitMinutes, minute) ||
        !BoxNumber(timeLimitSeconds, second))
        return;
    FTimerSettings.TimerOn = timeLimitOn->isChecked();
    FTimerSettings.Hour = static_cast<std::uint8_t>(hour);
    FTimerSettings.Min = static_cast<std::uint8_t>(minute);
    FTimerSettings.Sec = static_cast<std::uint8_t>(second);
    FOrvane->SetCaptureTimer(FTimerSettings);
}

// The limit is handed over together with the switch. The boxes are read even while they are greyed
// out, so their numbers survive switching the limit off and on.
void TfrmMain::timeLimitOnClicked() {
    readTimeLimit();
    const bool on = timeLimitOn->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{
             timeLimitHoursLabel, timeLimitMinutesLabel, timeLimitSecondsLabel, timeLimitHours,
             timeLimitMinutes, timeLimitSeconds, timeLimitHoursArrows, timeLimitMinutesArrows,
             timeLimitSecondsArrows})
        control->setEnabled(on);
}

void TfrmMain::timeLimitBoxChanged(QLineEdit* box) {
    // The "0" raises this handler again, and that call reads the limit.
    if (box->text().isEmpty()) return box->setText(QStringLiteral("0"));
    readTimeLimit();
}

void TfrmMain::recordAllMonitorsClicked() {
    FOrvane->SetRecordAllMonitors(recordAllMonitors->isChecked());
    // A single monitor means nothing while all are recorded. The list is only greyed out and keeps
    // its choice for later.
    currentMonitor->setEnabled(!recordAllMonitors->isChecked());
    currentMonitorLabel->setEnabled(!recordAllMonitors->isChecked());
}

void TfrmMain::previewOnClicked() {
    regionTypeClicked();
    // regionTypeClicked sets the preview before it settles the area; this call repeats it once the
    // area is up to date. recorderPreview changes the check only when it differs, so the two do
    // not call each other without end.
    FOrvane->SetPreview(previewOn->isChecked());
}

// The new depth must reach the recorder before LoadSettings, which fills the list of compressors
// by it. ApplySettings then hands over what the reloaded options hold.
void TfrmMain::colourListChanged(TPixelFormat colours) {
    // A running recording keeps the depth it started with.
    FOrvane->SetColors(colours);
    // Only the compressors that take frames of the new depth are offered.
    FOptions->LoadSettings();
    FOptions->ApplySettings();
}

void TfrmMain::playbackRateChanged() {
    FOptions->ApplySettings();
}

void TfrmMain::ShowPlaybackRate() {
    const int msPerFrame = FOrvane->Record_MSPF(), fps = FOrvane->PlayBack_FPS();
    QString text = QStringLiteral("%1 fps").arg(fps);
    // An empty speed text adds nothing, and the label then reads just "25 fps", say.
    if (const std::string speed = PlaybackSpeedText(msPerFrame, fps); !speed.empty())
        text += QStringLiteral(", ") + QString::fromStdString(speed);
    playbackRateText->setText(text);
    // Sound plays in real time: a start with it is refused at these rates.
    playbackRateText->setToolTip(QString::fromStdString(FOrvane->SoundTimingProblem()));
}

void TfrmMain::chooseStorageFolderClicked() {
    QFileDialog dialog(this, QStringLiteral("Storage folder"),
                       QString::fromStdString(FolderPart(storageFolder->text().toStdString())));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // Cancelling leaves the storage box as it was.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    QString folder = dialog.selectedFiles().first();
    // The box's text is later passed through FolderPart, so the closing slash marks the last part
    // as a folder and not a file name. "C:/Videos" becomes "C:/Videos/", while a root such as
    // "C:/" already has it. Qt gives paths with forward slashes on every platform.
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    storageFolder->setText(folder);
}

} // namespace vidmora
