#include "engine/orvane.h"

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

// Runs Run on a new selection window while Open points at it.
template <class TWindow>
bool WithSelectionWindow(TWindow*& open, const std::function<bool(TSelectionWindow&)>& run) {
    if (!WidgetsAvailable()) return false;
    TWindow window;
    open = &window;
    const bool confirmed = run(window);
    open = nullptr;
    return confirmed;
}

} // namespace

bool TOrvane::SelectFreeHandArea() {
    const bool confirmed = WithSelectionWindow(
        FFreeHandWindow, [this](TSelectionWindow& window) { return RunSelection(window); });
    UpdateKeyCommands();
    return confirmed;
}

bool TOrvane::SelectWindowArea() {
    const bool confirmed = WithSelectionWindow(
        FSelObjWindow, [this](TSelectionWindow& window) { return RunSelection(window); });
    UpdateKeyCommands();
    return confirmed;
}

bool TOrvane::RunSelection(TSelectionWindow& window) {
    UpdateKeyCommands();
    if (window.exec() != QDialog::Accepted) return false;
    const TRect area = ClipToBounds(window.Area(), ScreenBounds());
    // A rectangle wholly outside the bounds leaves nothing to record.
    if (area.IsEmpty()) return false;
    FScreenArea.SetRect(area);
    FScreenArea.SetScreenRegion(FixedStable);
    if (FStartAfterSelection) {
        FStartAfterSelection = false;
        const std::string target = TargetFileName();
        if (!target.empty()) StartRecording(target);
    }
    return true;
}

void TOrvane::CancelSelection() {
    InMainThread([this] {
        if (FFreeHandWindow && FFreeHandWindow->isVisible())
            FFreeHandWindow->done(QDialog::Rejected);
        if (FSelObjWindow && FSelObjWindow->isVisible()) {
            FSelObjWindow->Timer1().stop();
            FSelObjWindow->done(QDialog::Rejected);
        }
    });
}

void TOrvane::AcceptPickedWindow() {
    InMainThread([this] {
        if (!FSelObjWindow || !FSelObjWindow->isVisible()) return;
        FSelObjWindow->Timer1().stop();
        const TRect area = FScreenArea.Rect();
        FSelObjWindow->done(area.Width != 0 && area.Height != 0 ? QDialog::Accepted
                                                                : QDialog::Rejected);
    });
}

} // namespace vidmora
