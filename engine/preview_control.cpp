// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/preview_control.h"

#include "engine/orvane.h"
#include "engine/screen_sources.h"
#include "engine/status_captions.h"

#include "platform/core/clock.h"
#include "platform/x11/hot_keys.h"
#include "selection/flashing_window.h"
#include "selection/high_timer.h"

#include <QApplication>
#include <QThread>

namespace vidmora {

namespace {

// Preview images during a recording come from the capture loop, for areas up to this size.
constexpr int PreviewMaxWidth = 640;
constexpr int PreviewMaxHeight = 480;

} // namespace

TPreviewControl::TPreviewControl(TOrvane& recorder) : FRecorder(recorder) {}

// Defined here because the header only forward-declares the timer, window and key classes, and
// unique_ptr needs their complete types to delete them.
TPreviewControl::~TPreviewControl() = default;

void TPreviewControl::InMainThread(std::function<void()> task) {
    const QCoreApplication* application = QCoreApplication::instance();
    // Already on the main thread, or with no application object, the task runs at once, before
    // this call returns. Otherwise it runs later, so a caller on another thread must not count on
    // its effects yet.
    if (!application || QThread::currentThread() == application->thread()) return task();
    // The token is captured by copy, so a task that runs after the recorder is gone can test it
    // without touching this object.
    FRecorder.PostToMain([alive = FRecorder.FAlive, task = std::move(task)] {
        if (*alive) task();
    });
}

// At most one flag is set afterwards; FixedStable clears all four.
void TPreviewControl::SetModeFlags(TScreenRegion region) {
    FPickWindowPending = region == SelObject;
    FFreeHandPending = region == FreeHand;
    FFollowMouse = region == FixedMoving;
    FFullScreenMode = region == FullScreen;
}

void TPreviewControl::PreparePreviewTimer() {
    if (!FPreviewTimer) {
        FPreviewTimer = std::make_unique<THighTimer>();
        FPreviewTimer->SetOnTimer([this](THighTimer*) { PreviewTimerTick(); });
        FPreviewTimer->SetThreadPriority(FRecorder.FVideoPriority);
        FPreviewTimer->SetSynchronize(true);
        FPreviewTimer->SetUseThread(true);
    }
    // Whole milliseconds: 30 fps gives an interval of 33.
    FPreviewTimer->SetInterval(static_cast<std::uint32_t>(1000 / FRecorder.FPlayBackFps));
}

void TPreviewControl::DropPreviewTimer() {
    if (FPreviewTimer) {
        FPreviewTimer->SetEnabled(false);
        // The assignment destroys the timer kept from the previous drop and leaves FPreviewTimer
        // null, so the next PreparePreviewTimer builds a new one.
        FDroppedTimer = std::move(FPreviewTimer);
    }
    HideFrameWindow();
    UpdateKeyCommands();
}

void TPreviewControl::HideFrameWindow() {
    if (FFrameWindow) FFrameWindow->hide();
}

// A recording without a preview falls through both branches and keeps its running timer, because
// the tick still has to move the area and show the frame.
void TPreviewControl::UpdatePreviewTimer() {
    if (FRecorder.FPreviewing) {
        PreparePreviewTimer();
        FPreviewTimer->SetEnabled(false);
        HideFrameWindow();
        FPreviewTimer->SetEnabled(true);
    } else if (!FRecorder.FRecording) {
        DropPreviewTimer();
    }
    UpdateKeyCommands();
}

void TPreviewControl::SetPreview(bool value) {
    // Both times are compared with the time elapsed since FPreviewStartTime, so they go back to 0
    // together with it. Left at 60000 from an earlier preview, they would hold back colour flips
    // and OnUpdate for a minute.
    FLastUpdateTime = 0;
    FLastFlipTime = 0;
    FPreviewStartTime = static_cast<double>(MonotonicMs());
    FRecorder.FPreviewing = value;
    // Reached from StopRecording on the recording thread, too.
    InMainThread([this] { UpdatePreviewTimer(); });
    if (!value) FRecorder.RaisePreview(nullptr, false, FRecorder.FRecording);
}

void TPreviewControl::AppMinimized() {
    // Acts only on a visible frame, so one that the tick has hidden stays hidden.
    if (FFrameWindow && FFrameWindow->isVisible()) FFrameWindow->showNormal();
}

bool TPreviewControl::StartTickForRecording() {
    SetModeFlags(FRecorder.FScreenArea.ScreenRegion());
    // The tick moves a following area, shows the frame and runs a pending selection.
    PreparePreviewTimer();
    FPreviewTimer->SetEnabled(true);
    UpdateKeyCommands();
    if (FFreeHandPending || FPickWindowPending) {
        // This flag takes the tick into its main branch even though neither a preview nor a
        // recording runs yet, and that is where the pending selection is carried out.
        FStartAfterSelection = true;
        return false;
    }
    FStartAfterSelection = false;
    // During a full-screen recording without a preview the tick skips its area branch, so the area
    // has to be set before the recording starts.
    if (FFullScreenMode) FRecorder.SetAreaToScreen();
    return true;
}

void TPreviewControl::RecordingEnded() {
    // Whatever way the run ended, the frame and the tick stop unless the preview goes on.
    if (!FRecorder.FPreviewing) DropPreviewTimer();
}

void TPreviewControl::Shutdown() {
    FPreviewTimer.reset(); // no tick reaches a recorder being taken apart
    FDroppedTimer.reset();
    CancelSelection();
}

// Each tick settles the area first, then the frame window, then the preview image, so that the
// frame and the image both use the area of this tick.
void TPreviewControl::PreviewTimerTick() {
    TOrvane& recorder = FRecorder;
    // Set again on each tick, so a changed playback rate takes effect while the timer runs.
    if (FPreviewTimer)
        FPreviewTimer->SetInterval(static_cast<std::uint32_t>(1000 / recorder.FPlayBackFps));
    const double tickStart = static_cast<double>(MonotonicMs());
    const double elapsed = tickStart - FPreviewStartTime;

    // A selection cannot start while a recording runs: the area stays where it is.
    const TScreenRegion region = recorder.FScreenArea.ScreenRegion();
    if (!recorder.FRecording)
        SetModeFlags(region);
    else if (region == SelObject || region == FreeHand) {
        // The region itself is changed, not just the flags; otherwise the first tick after the
        // recording would read the old region and open a selection.
        recorder.FScreenArea.SetScreenRegion(FixedStable);
        SetModeFlags(FixedStable);
    }

    // A full-screen recording without a preview takes the other branch: there is no area to move
    // and no frame to draw.
    if (FStartAfterSelection || recorder.FPreviewing || (recorder.FRecording && !FFullScreenMode)) {
        if (FFullScreenMode)
            recorder.SetAreaToScreen();
        else if (FFreeHandPending || FPickWindowPending) {
            // The recorder may be gone when this returns false: nothing is touched then.
            if (!RunPendingSelection()) return;
        } else if (FFollowMouse)
            recorder.FollowMouse();
        if (recorder.FDrawAreaCapture)
            UpdateFrameWindow(elapsed);
        else
            HideFrameWindow();
        DeliverPreview();
    } else {
        HideFrameWindow();
        recorder.FPreviewWhileRecording = false;
        recorder.RaisePreview(nullptr, false, recorder.FRecording);
    }
    // While only the preview runs, the statistics describe the tick itself.
    if (recorder.FPreviewing && !recorder.FRecording) SetPreviewStatistics(elapsed, tickStart);
}

void TPreviewControl::UpdateFrameWindow(double elapsed) {
    const TOrvane& recorder = FRecorder;
    // Widgets need a QApplication; without one (vidmora-rec) there is no frame. A Wayland
    // desktop places every window itself, so none can go around the area there.
    if (!FFrameWindow && qobject_cast<QApplication*>(QCoreApplication::instance()) &&
        ChosenScreenSource() != TScreenSourceKind::Portal)
        FFrameWindow = std::make_unique<TFlashingWnd>();
    // The flip comes before the window check, so FrameColor() goes on alternating where no frame
    // window can be made.
    if (elapsed >= FLastFlipTime + recorder.FUpdateRate) {
        FLastFlipTime = elapsed;
        // Any colour other than FRegionColor1 flips to it, so the starting clRed need not be one
        // of the two.
        FFrameColor = FFrameColor == recorder.FRegionColor1 ? recorder.FRegionColor2.load()
                                                            : recorder.FRegionColor1.load();
    }
    if (!FFrameWindow) return;
    // Stays null when neither a preview nor a recording runs, and the frame is then not placed or
    // painted again. A recording's caption wins over the preview's when both run.
    const char* caption = nullptr;
    if (recorder.FPreviewing && !recorder.FRecording)
        caption = PreviewCaption;
    else if (recorder.FRecording)
        caption = recorder.FPaused ? PausedCaption : RecordingCaption;
    if (caption) {
        const TRect area = recorder.FScreenArea.Rect();
        const QString text = QString::fromUtf8(caption);
        FFrameWindow->PlaceFrame(area.Left, area.Top, area.Width, area.Height,
                                 recorder.FLineRectClear, text);
        FFrameWindow->PaintFrame(FFrameColor, text);
    }
    FFrameWindow->show();
    FFrameWindow->raise();
}

void TPreviewControl::DeliverPreview() {
    TOrvane& recorder = FRecorder;
    // Without a listener no frame is grabbed.
    if (!recorder.OnPreview) return;
    const bool recording = recorder.FRecording;
    const TRect area = recorder.FScreenArea.Rect();
    if (recorder.FPreviewing && !recording) {
        TBitmap bitmap;
        recorder.GrabFrame(gmBitmap, &bitmap, recorder.InvertFlag(), area.Height, area.Width,
                           area.Top, area.Left);
        // An empty grab raises nothing, so the listener gets no call on this tick.
        if (!bitmap.Empty()) recorder.RaisePreview(&bitmap, true, false);
    } else if (recorder.FPreviewing && area.Width <= PreviewMaxWidth &&
               area.Height <= PreviewMaxHeight) {
        // Small frames come from the capture loop itself.
        recorder.FPreviewWhileRecording = true;
    } else {
        // Reached when a recording runs without a preview, or when its area exceeds either limit:
        // 640 x 480 still gets images, 800 x 400 does not.
        recorder.FPreviewWhileRecording = false;
        recorder.RaisePreview(nullptr, false, recording);
    }
}

void TPreviewControl::SetPreviewStatistics(double elapsed, double tickStart) {
    TOrvane& recorder = FRecorder;
    recorder.SetElapsed(elapsed);
    recorder.SetCodec(recorder.FCodecHandler, "");
    recorder.FCapturedFrames = 0;
    recorder.FDroppedFrames = 0;
    recorder.FCurrentCapturedFps = 0;
    const double t = static_cast<double>(MonotonicMs());
    // The rate the tick's own work would allow: 20 ms gives 50 fps. A tick too short for the clock
    // to measure counts as 1000, which also avoids dividing by zero.
    recorder.FRealCapturingFps = t - tickStart > 0 ? 1000 / (t - tickStart) : 1000;
    // OnUpdate is raised at most once per FUpdateRate milliseconds, however often the tick runs.
    if (elapsed >= FLastUpdateTime + recorder.FUpdateRate) {
        FLastUpdateTime = elapsed;
        recorder.RaiseEvent(recorder.OnUpdate);
    }
}

} // namespace vidmora
