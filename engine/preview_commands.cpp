// SPDX-License-Identifier: GPL-3.0-or-later
// The recorder's preview, frame window, area selection and key commands: its TPreviewControl
// does the work.
#include "engine/orvane.h"
#include "engine/preview_control.h"

namespace vidmora {

// Passes the recorder's calls on to FPreview, which holds the state and the windows. Turning the
// preview on and selecting a free-hand area need AskForScreen to succeed first; the other calls go
// straight through.
void TOrvane::SetPreview(bool value) {
    // Only switching on asks; switching off goes through whatever AskForScreen would answer.
    if (value && !AskForScreen()) return;
    FPreview->SetPreview(value);
}

void TOrvane::AppMinimized() {
    FPreview->AppMinimized();
}

TColor TOrvane::FrameColor() const {
    return FPreview->FrameColor();
}

const TFlashingWnd* TOrvane::FrameWindow() const {
    return FPreview->FrameWindow();
}

bool TOrvane::SelectFreeHandArea() {
    // On a refusal no selection is started, and the caller gets false.
    if (!AskForScreen()) return false;
    return FPreview->SelectFreeHandArea();
}

bool TOrvane::SelectWindowArea() {
    return FPreview->SelectWindowArea();
}

TFreeHandWindow* TOrvane::FreeHandWindow() const {
    return FPreview->FreeHandWindow();
}

TSelObjWindow* TOrvane::SelObjWindow() const {
    return FPreview->SelObjWindow();
}

bool TOrvane::KeyCommandsBound() const {
    return FPreview->KeyCommandsBound();
}

unsigned long TOrvane::KeyCommandWindow() const {
    return FPreview->KeyCommandWindow();
}

} // namespace vidmora
