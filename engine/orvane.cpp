// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/orvane.h"

#include "platform/core/diagnostic_log.h"

#include "engine/compressor_catalog.h"
#include "engine/preview_control.h"
#include "engine/recording_folder.h"
#include "engine/recording_run.h"
#include "engine/screen_sources.h"
#include "engine/temp_files.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <cmath>

namespace vidmora {

// Holds the recorder's settings and shared state, and is the gate through which its events reach
// the owner. Numeric setters ignore a value outside their range and keep the old one. Elapsed
// time, codec name, target name and capture timer are read and written under FTextLock, because
// the recording thread and the user interface both use them. The Raise helpers, Ask and Notice
// test FActive, which is true from late in construction until destruction begins. The destructor
// then ends preview and run before it removes the temporary files.
TOrvane::TOrvane()
    : FCompressors(std::make_unique<TCompressorCatalog>()),
      FPreview(std::make_unique<TPreviewControl>(*this)) {
    FRecordingFolder = std::make_unique<TRecordingFolder>();
    // The folder object must exist first: the temporary names are built from its path.
    FTempFolder = FRecordingFolder->Path();
    FTempVideoFileName = FTempFolder + TempVideoName;
    FTempAudioFileName = FTempFolder + TempAudioName;
    const TRect desktop = BoundingRect(Monitors());
    FInitialDesktopWidth = desktop.Width;
    FInitialDesktopHeight = desktop.Height;
    FActive = true;
    GetAudioFormats();
    GetAudioInputs();
    GetVideoCompressors();
}

TOrvane::~TOrvane() {
    // From here on the owner hears nothing: it may be taken apart itself, or not serving
    // events, so the recording thread must not wait for it.
    FActive = false;
    FPreview->Shutdown();
    if (FRecording) RequestStop(smDiscard);
    // A recording thread still running ends its run first (the run is discarded, a save
    // under way is finished).
    FRun.reset();
    // Cleared once the run is gone; the flag is held by shared pointer, so a task still queued can
    // read it after the recorder's memory is freed.
    FAlive->store(false);
    // Only now, with the recording thread ended, is nothing of the run still using these files.
    DeleteTempFile(FTempVideoFileName);
    DeleteTempFile(FTempAudioFileName);
    DeleteTempFile(FTempFolder + TempSecondAudioName);
}

void TOrvane::SetRecordType(TTypeRecord value) {
    if (FRecordType != value) FRecordType = value;
}

// Monitors count from 1 here, while ScreenBounds subtracts 1 to index the list. A number above the
// present count is ignored.
void TOrvane::SetCurrentMonitor(int value) {
    if (value != FCurrentMonitor && value >= 1 && value <= MonitorCount()) FCurrentMonitor = value;
}

void TOrvane::SetUpdateRate(int value) {
    if (value >= 1 && value <= 500) FUpdateRate = value;
}

void TOrvane::SetPlayBack_FPS(int value) {
    if (value >= 1 && value <= 1000) FPlayBackFps = value;
}

void TOrvane::SetRecord_MSPF(int value) {
    if (value >= 1 && value <= 1000) FRecordMspf = value;
}

void TOrvane::SetCompressionQuality(int value) {
    if (value >= 1 && value <= 10000) FCompressionQuality = value;
}

void TOrvane::SetColors(TPixelFormat value) {
    // A format no frame can have records at 32 bits.
    const int bits = FrameBits(value) != 0 ? FrameBits(value) : 32;
    // The format is derived from the bit count, so both fields describe the same depth, also after
    // the fallback to 32.
    FColors = FramePixelFormat(bits);
    FColorBits = bits;
}

void TOrvane::SetLineRectClear(bool value) {
    if (FLineRectClear != value) FLineRectClear = value;
}

void TOrvane::SetVideoPriority(TThreadPriority value) {
    if (FVideoPriority == value) return;
    FVideoPriority = value;
    // Without a running thread the value is only stored.
    if (FThreadRunning) ApplyThreadPriority();
}

void TOrvane::SetUseFilters(TUseFilters value) {
    // The two noises exclude each other; the one newly added wins.
    const TUseFilters current = UseFilters();
    // Example: with mono noise set and a value holding both, this test does not apply and the next
    // one removes mono, so colour noise stays.
    if (current.Contains(UseColorNoise) && value.Contains(UseMonoNoise))
        value = value.Without(UseColorNoise);
    if (current.Contains(UseMonoNoise) && value.Contains(UseColorNoise))
        value = value.Without(UseMonoNoise);
    FUseFilters = value.Bits();
}

std::string TOrvane::ElapsedTimeText() const {
    std::lock_guard guard(FTextLock);
    return FElapsedTimeText;
}

// One lock covers all four parts, so a caller never gets the minutes of one update with the
// seconds of another.
TElapsedParts TOrvane::Elapsed() const {
    std::lock_guard guard(FTextLock);
    return {FElapsedHours, FElapsedMinutes, FElapsedSeconds, FElapsedMilliseconds};
}

std::string TOrvane::VideoCodecName() const {
    std::lock_guard guard(FTextLock);
    return FVideoCodecName;
}

std::string TOrvane::TargetFileName() const {
    std::lock_guard guard(FTextLock);
    return FTargetFileName;
}

TCaptureTimer TOrvane::CaptureTimer() const {
    std::lock_guard guard(FTextLock);
    return FCaptureTimer;
}

void TOrvane::SetCaptureTimer(const TCaptureTimer& value) {
    std::lock_guard guard(FTextLock);
    FCaptureTimer = value;
}

void TOrvane::SetElapsed(double milliseconds) {
    const TElapsedParts parts = SplitMilliseconds(milliseconds);
    std::lock_guard guard(FTextLock);
    FElapsedHours = parts.Hours;
    FElapsedMinutes = parts.Minutes;
    FElapsedSeconds = parts.Seconds;
    FElapsedMilliseconds = parts.Milliseconds;
    // Numbers are not padded: 3725250 ms reads "1 : 2 : 5 : 250".
    FElapsedTimeText = std::to_string(parts.Hours) + " : " + std::to_string(parts.Minutes) + " : " +
                       std::to_string(parts.Seconds) + " : " + std::to_string(parts.Milliseconds);
}

TRect TOrvane::ScreenBounds() const {
    const std::vector<TRect> monitors = Monitors();
    if (FRecordAllMonitors) return BoundingRect(monitors);
    const int index = FCurrentMonitor - 1;
    // The number was checked when it was set, but the monitor list is read afresh and may have
    // become shorter; the whole desktop then stands in.
    if (index < 0 || index >= static_cast<int>(monitors.size())) return BoundingRect(monitors);
    return monitors[index];
}

void TOrvane::GetScreenOrigin(int& left, int& top) const {
    const TRect bounds = ScreenBounds();
    left = bounds.Left;
    top = bounds.Top;
}

void TOrvane::GetScreenSize(int& width, int& height) const {
    const TRect bounds = ScreenBounds();
    width = bounds.Width;
    height = bounds.Height;
}

void TOrvane::SetAreaToScreen() {
    FScreenArea.SetRect(ScreenBounds());
}

int TOrvane::MonitorCount() const {
    return static_cast<int>(Monitors().size());
}

void TOrvane::FollowMouse() {
    int x = 0, y = 0;
    // Without a pointer position the area stays where it is.
    if (!ThisThreadScreenSource().CursorPosition(x, y)) return;
    FScreenArea.SetRect(PlaceAroundPoint(FScreenArea.Rect(), x, y, ScreenBounds()));
}

void TOrvane::PostToMain(std::function<void()> task) {
    // The owner's hook comes first, then Qt's queue, which defers the task even when the caller is
    // on the main thread. In the last case the task runs before this returns, so a caller must not
    // hold a lock the task takes.
    if (PostToMainThread) return PostToMainThread(std::move(task));
    if (QCoreApplication::instance())
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task),
                                  Qt::QueuedConnection);
    else
        task();
}

void TOrvane::RaiseError(const std::string& text) {
    // Logged even when no handler is assigned or destruction has begun.
    LogDiagnostic("error: " + text);
    if (OnError && FActive) OnError(this, text);
}

void TOrvane::RaisePreview(TBitmap* bitmap, bool preview, bool recording) {
    if (OnPreview && FActive) OnPreview(this, bitmap, preview, recording);
}

bool TOrvane::RaiseProgress(const decltype(OnSaving)& event, int percent,
                            const std::string& caption) {
    // Stays true when nobody is asked, so work goes on to its end without a handler or during
    // destruction.
    bool continueWork = true;
    if (event && FActive) event(this, percent, caption, continueWork);
    return continueWork;
}

bool TOrvane::Ask(const std::string& text) {
    return OnQuestion && FActive && OnQuestion(this, TUserQuestion{TUserQuestion::YesNo, text});
}

void TOrvane::Notice(const std::string& text) {
    if (OnQuestion && FActive) OnQuestion(this, TUserQuestion{TUserQuestion::Notice, text});
}

void TOrvane::RestoreApplication() {
    if (FRestoreAppOnStop && OnRestoreApplication && FActive) OnRestoreApplication(this);
}

void TOrvane::SetCodec(std::uint32_t handler, const std::string& name) {
    FCodecHandler = handler;
    // Only the string needs the lock; the handler is atomic.
    std::lock_guard guard(FTextLock);
    FVideoCodecName = name;
}

// The fraction of a millisecond is cut off, and each unit is taken from what the larger ones
// leave: 3725250 gives 1 hour, then 125250 gives 2 minutes, 5250 gives 5 seconds, and 250 remain.
TElapsedParts SplitMilliseconds(double milliseconds) {
    const auto x = static_cast<long long>(milliseconds);
    const long long hours = std::llabs(x / 3600000);
    const long long minutes = std::llabs((x - hours * 3600000) / 60000);
    const long long seconds = std::llabs((x - hours * 3600000 - minutes * 60000) / 1000);
    const long long rest = x - hours * 3600000 - minutes * 60000 - seconds * 1000;
    return {static_cast<int>(hours), static_cast<int>(minutes), static_cast<int>(seconds),
            static_cast<int>(rest)};
}

int FramePosition(double elapsed, double framePeriodMs) {
    return static_cast<int>(std::nearbyint(elapsed / framePeriodMs));
}

} // namespace vidmora
