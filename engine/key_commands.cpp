// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/orvane.h"
#include "engine/preview_control.h"

#include "platform/x11/hot_keys.h"
#include "selection/high_timer.h"

#include <QCoreApplication>
#include <QThread>

namespace vidmora {

// Binds the system-wide keys while something needs them and turns each press into a recorder
// command. UpdateKeyCommands compares what is running with what is bound, creating the key object
// on first need and keeping it after a release. A press comes back through the callback to
// RunKeyCommand, which runs the command and then calls UpdateKeyCommands again.
bool TPreviewControl::KeyCommandsBound() const {
    return FHotKeys && FHotKeys->Bound();
}

unsigned long TPreviewControl::KeyCommandWindow() const {
    return FHotKeys ? FHotKeys->Window() : 0;
}

void TPreviewControl::UpdateKeyCommands() {
    // The keys arrive through the main thread's event loop.
    const QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread()) return;
    const bool wanted = FFreeHandWindow || FSelObjWindow || FRecorder.FRecording ||
                        (FPreviewTimer && FPreviewTimer->Enabled());
    if (!wanted) {
        if (FHotKeys) FHotKeys->Release();
        return;
    }
    if (!FHotKeys) {
        FHotKeys = std::make_unique<THotKeys>();
        FHotKeys->OnHotKey = [this](THotKey key) { RunKeyCommand(key); };
        FHotKeys->OnLeftButtonDown = [this] { AcceptPickedWindow(); };
    }
    // A replay run's save key is bound with the others.
    const std::string replayKey = FRecorder.ReplaySeconds() > 0 ? FRecorder.ReplayKey() : "";
    // With replay off the text is empty, so switching between off and Alt+F10 counts as a change:
    // the old bindings go before the new text is set, and Bind below takes the keys again.
    if (replayKey != FHotKeys->SaveReplayKey()) {
        FHotKeys->Release();
        FHotKeys->SetSaveReplayKey(replayKey);
    }
    FHotKeys->Bind();
}

void TPreviewControl::RunKeyCommand(THotKey key) {
    switch (key) {
    case THotKey::Cancel:
        FRecorder.CancelCapture();
        break;
    case THotKey::Accept:
        FRecorder.AcceptSelection();
        break;
    case THotKey::Pause:
        FRecorder.TogglePause();
        break;
    case THotKey::SaveReplay:
        if (FRecorder.ReplayRunning()) FRecorder.SaveReplay();
        break;
    }
    // The command may have ended the selection or recording that needed the keys.
    UpdateKeyCommands();
}

} // namespace vidmora
