/*
 * Drives the recorder's preview and the frame around the captured area from a timer tick on the
 * main thread. SetPreview stores the new state and leaves the timer work to InMainThread. A tick
 * derives the mode flags from the region type, then may move the area or run a pending selection,
 * updates the frame and delivers an image. The timing fields share one base, FPreviewStartTime, so
 * SetPreview resets them together.
 */
#include "engine/orvane.h"

#include "engine/status_captions.h"

#include "platform/core/clock.h"
#include "selection/flashing_window.h"
#include "selection/high_timer.h"

#include <QApplication>
#include <QThread>

namespace vidmora {

namespace {

// Preview images during a recording come from the capture loop, for areas up to this size.
constexpr int PreviewMaxWidth = 640;
// Both limits must hold and both are inclusive: an area of 640 by 480 still passes, one of 640 by
// 481 does not.
constexpr int PreviewMaxHeight = 480;

} // namespace

void TOrvane::InMainThread(std::function<void()> task) {
    const QCoreApplication* application = QCoreApplication::instance();
    // Without an application object there is no main thread to compare with, so the task runs on
    // the calling thread.
    if (!application || QThread::currentThread() == application->thread()) return task();
    PostToMain([alive = FAlive, task = std::move(task)] {
        // The token is tested when the task runs, not when it is posted, because the recorder may
        // be destroyed in between.
        if (*alive) task();
    });
}

void TOrvane::SetModeFlags(TScreenRegion region) {
    FPickWindowPending = region == SelObject;
    FFreeHandPending = region == FreeHand;
    FFollowMouse = region == FixedMoving;
    FFullScreenMode = region == FullScreen;
}

void TOrvane::PreparePreviewTimer() {
    if (!FPreviewTimer) {
        FPreviewTimer = std::make_unique<THighTimer>();
        FPreviewTimer->SetOnTimer([this](THighTimer*) { PreviewTimerTick(); });
        FPreviewTimer->SetThreadPriority(FVideoPriority);
        FPreviewTimer->SetSynchronize(true);
        FPreviewTimer->SetUseThread(true);
    }
    // Milliseconds per frame with the fraction cut off: 30 frames per second give 33 ms.
    // FPlayBackFps must not be 0 here.
    FPreviewTimer->SetInterval(static_cast<std::uint32_t>(1000 / FPlayBackFps));
}

void TOrvane::DropPreviewTimer() {
    if (FPreviewTimer) {
        FPreviewTimer->SetEnabled(false);
        // The move destroys the timer parked by the previous drop, and FPreviewTimer becomes null,
        // so the next PreparePreviewTimer builds a new one.
        FDroppedTimer = std::move(FPreviewTimer);
    }
    HideFrameWindow();
    UpdateKeyCommands();
}

void TOrvane::HideFrameWindow() {
    if (FFrameWindow) FFrameWindow->hide();
}

// With a recording but no preview the timer is left as it is, since the recording still needs its
// tick.
void TOrvane::UpdatePreviewTimer() {
    if (FPreviewing) {
        PreparePreviewTimer();
        FPreviewTimer->SetEnabled(false);
        HideFrameWindow();
        FPreviewTimer->SetEnabled(true);
    } else if (!FRecording) {
        DropPreviewTimer();
    }
    UpdateKeyCommands();
}

void TOrvane::SetPreview(bool value) {
    FLastUpdateTime = 0;
    FLastFlipTime = 0;
    FPreviewStartTime = timeGetTime();
    // Set before the timer work, which reads the flag when it runs; a posted task thus follows the
    // latest value.
    FPreviewing = value;
    // Reached from StopRecording on the recording thread, too.
    InMainThread([this] { UpdatePreviewTimer(); });
    if (!value) RaisePreview(nullptr, false, FRecording);
}

void TOrvane::AppMinimized() {
    if (FFrameWindow && FFrameWindow->isVisible()) FFrameWindow->showNormal();
}

void TOrvane::PreviewTimerTick() {
    if (FPreviewTimer) FPreviewTimer->SetInterval(static_cast<std::uint32_t>(1000 / FPlayBackFps));
    const double tickStart = timeGetTime();
    const double elapsed = tickStart - FPreviewStartTime;

    // A selection cannot start while a recording runs: the area stays where it is.
    const TScreenRegion region = FScreenArea.ScreenRegion();
    if (!FRecording)
        SetModeFlags(region);
    else if (region == SelObject || region == FreeHand) {
        // Writing the region type back makes the change last: later ticks of this recording read
        // FixedStable and skip this branch.
        FScreenArea.SetScreenRegion(FixedStable);
        SetModeFlags(FixedStable);
    }

    // A full-screen recording without a preview fails this test, so its tick hides the frame and
    // sends no image.
    if (FStartAfterSelection || FPreviewing || (FRecording && !FFullScreenMode)) {
        if (FFullScreenMode)
            SetAreaToScreen();
        else if (FFreeHandPending || FPickWindowPending) {
            if (!RunPendingSelection()) return;
        } else if (FFollowMouse)
            FollowMouse();
        if (FDrawAreaCapture)
            UpdateFrameWindow(elapsed);
        else
            HideFrameWindow();
        DeliverPreview();
    } else {
        HideFrameWindow();
        FPreviewWhileRecording = false;
        RaisePreview(nullptr, false, FRecording);
    }
    // While only the preview runs, the statistics describe the tick itself.
    if (FPreviewing && !FRecording) SetPreviewStatistics(elapsed, tickStart);
}

void TOrvane::UpdateFrameWindow(double elapsed) {
    // Widgets need a QApplication; without one (vidmora-rec) there is no frame.
    if (!FFrameWindow && qobject_cast<QApplication*>(QCoreApplication::instance()))
        FFrameWindow = std::make_unique<TFlashingWnd>();
    if (elapsed >= FLastFlipTime + FUpdateRate) {
        FLastFlipTime = elapsed;
        // Any colour other than the first leads back to the first, so the blinking recovers when
        // the two colours are changed meanwhile.
        FFrameColor = FFrameColor == FRegionColor1 ? FRegionColor2.load() : FRegionColor1.load();
    }
    if (!FFrameWindow) return;
    const char* caption = nullptr;
    if (FPreviewing && !FRecording)
        caption = PreviewCaption;
    else if (FRecording)
        caption = FPaused ? PausedCaption : RecordingCaption;
    if (caption) {
        const TRect area = FScreenArea.Rect();
        const QString text = QString::fromUtf8(caption);
        FFrameWindow->PlaceFrame(area.Left, area.Top, area.Width, area.Height, FLineRectClear,
                                 text);
        FFrameWindow->PaintFrame(FFrameColor, text);
    }
    FFrameWindow->show();
    FFrameWindow->raise();
}

void TOrvane::DeliverPreview() {
    // Without a listener no frame is grabbed at all.
    if (!OnPreview) return;
    const bool recording = FRecording;
    const TRect area = FScreenArea.Rect();
    if (FPreviewing && !recording) {
        TBitmap bitmap;
        GrabFrame(gmBitmap, &bitmap, InvertFlag(), area.Height, area.Width, area.Top, area.Left);
        if (!bitmap.Empty()) RaisePreview(&bitmap, true, false);
    } else if (FPreviewing && area.Width <= PreviewMaxWidth && area.Height <= PreviewMaxHeight) {
        // Small frames come from the capture loop itself.
        FPreviewWhileRecording = true;
    } else {
        FPreviewWhileRecording = false;
        RaisePreview(nullptr, false, recording);
    }
}

void TOrvane::SetPreviewStatistics(double elapsed, double tickStart) {
    SetElapsed(elapsed);
    SetCodec(FCodecHandler, "");
    FCapturedFrames = 0;
    FDroppedFrames = 0;
    FCurrentCapturedFps = 0;
    const double t = timeGetTime();
    // A tick that took 20 ms reports 50 frames per second; one too short to measure reports 1000
    // instead of dividing by zero.
    FRealCapturingFps = t - tickStart > 0 ? 1000 / (t - tickStart) : 1000;
    if (elapsed >= FLastUpdateTime + FUpdateRate) {
        FLastUpdateTime = elapsed;
        RaiseEvent(OnUpdate);
    }
}

} // namespace vidmora
