#include "engine/orvane.h"

#include "platform/x11/hot_keys.h"
#include "selection/high_timer.h"

#include <QCoreApplication>
#include <QThread>

namespace vidmora {

bool TOrvane::KeyCommandsBound() const {
    return FHotKeys && FHotKeys->Bound();
}

unsigned long TOrvane::KeyCommandWindow() const {
    return FHotKeys ? FHotKeys->Window() : 0;
}

void TOrvane::UpdateKeyCommands() {
    // The keys arrive through the main thread's event loop.
    const QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread()) return;
    const bool wanted = FFreeHandWindow || FSelObjWindow || FRecording ||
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
    FHotKeys->Bind();
}

void TOrvane::RunKeyCommand(THotKey key) {
    switch (key) {
    case THotKey::Cancel:
        CancelCapture();
        break;
    case THotKey::Accept:
        AcceptSelection();
        break;
    case THotKey::Pause:
        TogglePause();
        break;
    }
    UpdateKeyCommands();
}

} // namespace vidmora
