// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/screen_area.h"
#include "platform/core/colour.h"

#include <atomic>
#include <functional>
#include <memory>

namespace vidmora {

class TFlashingWnd;
class TFreeHandWindow;
class THighTimer;
class THotKeys;
class TOrvane;
class TSelObjWindow;
class TSelectionWindow;
enum class THotKey;

// What the recorder does on the main thread around a preview or a recording: the tick that
// moves the area, shows the frame window around it and hands out preview images; the area
// selections, which run modally inside a tick; and the keys Esc, Ctrl+Enter and Pause, bound
// while any of these runs. The recorder makes it and keeps it for its whole life.
//
// Threads: the tick, the windows and the keys belong to the main thread. SetPreview,
// CancelSelection and AcceptPickedWindow may be called on the recording thread too and post
// their widget work to the main thread. The recorder may be destroyed from inside a modal
// selection; nothing of this object is touched after that (the recorder's alive token).
class TPreviewControl {
public:
    explicit TPreviewControl(TOrvane& recorder);
    ~TPreviewControl();
    TPreviewControl(const TPreviewControl&) = delete;
    TPreviewControl& operator=(const TPreviewControl&) = delete;

    // The tick and the frame window (preview_control.cpp).
    void SetPreview(bool value);
    void AppMinimized();
    TColor FrameColor() const { return FFrameColor; }
    const TFlashingWnd* FrameWindow() const { return FFrameWindow.get(); }
    // Starts the tick for a recording that is about to start; false when a selection must
    // come first (the confirmed selection starts the recording).
    bool StartTickForRecording();
    // The recording thread has ended: the tick stops unless the preview goes on.
    void RecordingEnded();
    // The recorder is being destroyed: no tick after this, and an open selection is closed.
    void Shutdown();

    // Area selection (area_selection.cpp).
    bool SelectFreeHandArea();
    bool SelectWindowArea();
    TFreeHandWindow* FreeHandWindow() const { return FFreeHandWindow; }
    TSelObjWindow* SelObjWindow() const { return FSelObjWindow; }
    // Closes an open selection window without a result; a recording waiting for it does not
    // start.
    void CancelSelection();
    // Closes an open window pick, taking its window when the area is not empty.
    void AcceptPickedWindow();

    // Key commands (key_commands.cpp).
    bool KeyCommandsBound() const;
    bool StartWaitsForSelection() const { return FStartAfterSelection; }
    unsigned long KeyCommandWindow() const;

private:
    // The tick (preview_control.cpp).
    void PreviewTimerTick();
    void UpdateFrameWindow(double elapsed);
    void DeliverPreview();
    void SetPreviewStatistics(double elapsed, double tickStart);
    void SetModeFlags(TScreenRegion region);
    // Makes the timer when there is none and sets its interval from PlayBack_FPS.
    void PreparePreviewTimer();
    // Brings the timer and the frame window in line with Previewing and Recording.
    void UpdatePreviewTimer();
    void DropPreviewTimer();
    void HideFrameWindow();
    // Widgets and the timer belong to the main thread; other threads post the task there.
    void InMainThread(std::function<void()> task);

    // Area selection (area_selection.cpp).
    template <class TWindow, class TPrepare> bool SelectIn(TWindow*& open, const TPrepare& prepare);
    // Runs a pending selection inside a tick; false when the tick is to end here.
    bool RunPendingSelection();
    bool RunSelection(TSelectionWindow& window);
    // Makes a selected rectangle (cut to the screen) the fixed area, and starts the recording
    // that waited for it; false when nothing of it lies on the screen.
    bool TakeSelectedArea(const TRect& selected);

    // Key commands (key_commands.cpp): binds the keys or gives them back as the state asks.
    void UpdateKeyCommands();
    void RunKeyCommand(THotKey key);

    TOrvane& FRecorder;
    // Mode flags derived from the region type (the tick and the start of a recording).
    bool FPickWindowPending = false;
    bool FFreeHandPending = false;
    bool FFollowMouse = false;
    bool FFullScreenMode = false;
    std::atomic<bool> FStartAfterSelection{false}; // CancelCapture may run on the recording thread
    std::atomic<TColor> FFrameColor{clRed};
    // Preview timing in ms of the millisecond clock; written by SetPreview and the ticks.
    std::atomic<double> FPreviewStartTime{0};
    std::atomic<double> FLastUpdateTime{0};
    std::atomic<double> FLastFlipTime{0};
    std::unique_ptr<THighTimer> FPreviewTimer;
    // A timer may be dropped from inside its own tick, so it lives on until the next drop.
    std::unique_ptr<THighTimer> FDroppedTimer;
    std::unique_ptr<TFlashingWnd> FFrameWindow;
    TFreeHandWindow* FFreeHandWindow = nullptr;
    TSelObjWindow* FSelObjWindow = nullptr;
    std::unique_ptr<THotKeys> FHotKeys;
};

} // namespace vidmora
