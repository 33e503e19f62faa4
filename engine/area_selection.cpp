// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/file_names.h"
#include "engine/orvane.h"
#include "engine/preview_control.h"
#include "engine/screen_sources.h"

#include "selection/free_hand_window.h"
#include "selection/high_timer.h"
#include "selection/sel_obj_window.h"

#include <QApplication>

namespace vidmora {

namespace {

// The selection windows need a widgets application; without one nothing can be selected.
bool WidgetsAvailable() {
    return qobject_cast<QApplication*>(QCoreApplication::instance());
}

} // namespace

// Shows a new selection window of type TWindow modally while Open points at it, once Prepare
// has set it up. The recorder, and this object with it, may be destroyed while the window is
// open: then nothing of either is touched.
template <class TWindow, class TPrepare>
bool TPreviewControl::SelectIn(TWindow*& open, const TPrepare& prepare) {
    const std::shared_ptr<std::atomic<bool>> alive = FRecorder.FAlive;
    bool confirmed = false;
    if (WidgetsAvailable()) {
        TWindow window;
        prepare(window);
        open = &window;
        confirmed = RunSelection(window);
        if (!*alive) return false;
        open = nullptr;
    }
    UpdateKeyCommands();
    return confirmed;
}

bool TPreviewControl::SelectFreeHandArea() {
    // The window grabs the X server's screen itself; through Qt's Wayland plugin it is handed
    // the cast's last picture of the monitor instead.
    if (ChosenScreenSource() != TScreenSourceKind::Portal || !WidgetsAvailable() ||
        QGuiApplication::platformName() == QStringLiteral("xcb"))
        return SelectIn(FFreeHandWindow, [](TFreeHandWindow&) {});
    TScreenSource& source = ThisThreadScreenSource();
    const std::vector<TRect> monitors = source.Monitors();
    TBitmap picture;
    const TCursorShown cursor = FRecorder.FRecordCursor ? TCursorShown::Yes : TCursorShown::No;
    if (monitors.empty() || !source.Grab(monitors.front(), picture, TRasterOp::Copy, cursor)) {
        const std::string problem = source.Problem();
        FRecorder.RaiseError(problem.empty() ? "The desktop sent no picture of the screen."
                                             : problem);
        return false;
    }
    // The grab may lie in the cast's buffer, which the desktop fills again.
    picture.SetImage(picture.Image().copy());
    return SelectIn(FFreeHandWindow, [&](TFreeHandWindow& window) {
        window.CoverMonitor(monitors.front(), std::move(picture));
        // The desktop's keys reach no program system-wide, but the window that covers the
        // monitor has them: Esc cancels there, as its hint says.
        window.OnEscape = [this] { FRecorder.CancelCapture(); };
    });
}

bool TPreviewControl::SelectWindowArea() {
    // The desktop's screen cast picks a window with its own chooser, where it offers windows.
    if (ChosenScreenSource() == TScreenSourceKind::Portal) {
        TScreenSource& source = ThisThreadScreenSource();
        TRect area;
        std::string problem;
        if (source.PickWindow(area, problem)) return TakeSelectedArea(area);
        FRecorder.RaiseError(problem.empty() ? "This desktop offers no window pick." : problem);
        return false;
    }
    return SelectIn(FSelObjWindow, [](TSelObjWindow&) {});
}

bool TPreviewControl::RunPendingSelection() {
    // The selection runs modally inside this tick; no tick comes meanwhile.
    if (FPreviewTimer) FPreviewTimer->SetEnabled(false);
    const std::shared_ptr<std::atomic<bool>> alive = FRecorder.FAlive;
    const bool startWaiting = FStartAfterSelection;
    const bool confirmed = FFreeHandPending ? SelectFreeHandArea() : SelectWindowArea();
    // The recorder may have been destroyed while the window was open.
    if (!*alive) return false;
    if (startWaiting && !FRecorder.FRecording) {
        RemoveUnwrittenClaim(FRecorder.TargetFileName());
        FRecorder.RaiseEvent(FRecorder.OnStartCancelled);
    }
    if (FPreviewTimer) FPreviewTimer->SetEnabled(confirmed);
    UpdateKeyCommands();
    return FPreviewTimer && FPreviewTimer->Enabled();
}

bool TPreviewControl::RunSelection(TSelectionWindow& window) {
    UpdateKeyCommands();
    const std::shared_ptr<std::atomic<bool>> alive = FRecorder.FAlive;
    if (window.exec() != QDialog::Accepted || !*alive) return false;
    return TakeSelectedArea(window.Area());
}

bool TPreviewControl::TakeSelectedArea(const TRect& selected) {
    const TRect area = ClipToBounds(selected, FRecorder.ScreenBounds());
    // A rectangle wholly outside the bounds leaves nothing to record.
    if (area.IsEmpty()) return false;
    FRecorder.FScreenArea.SetRect(area);
    FRecorder.FScreenArea.SetScreenRegion(FixedStable);
    if (FStartAfterSelection) {
        FStartAfterSelection = false;
        const std::string target = FRecorder.TargetFileName();
        if (!target.empty()) FRecorder.StartRecording(target);
    }
    return true;
}

void TPreviewControl::CancelSelection() {
    InMainThread([this] {
        if (FFreeHandWindow && FFreeHandWindow->isVisible())
            FFreeHandWindow->done(QDialog::Rejected);
        if (FSelObjWindow && FSelObjWindow->isVisible()) {
            FSelObjWindow->Timer1().stop();
            FSelObjWindow->done(QDialog::Rejected);
        }
    });
    FStartAfterSelection = false;
}

void TPreviewControl::AcceptPickedWindow() {
    InMainThread([this] {
        if (!FSelObjWindow || !FSelObjWindow->isVisible()) return;
        FSelObjWindow->Timer1().stop();
        const TRect area = FRecorder.FScreenArea.Rect();
        FSelObjWindow->done(area.Width != 0 && area.Height != 0 ? QDialog::Accepted
                                                                : QDialog::Rejected);
    });
}

} // namespace vidmora
