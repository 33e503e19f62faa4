// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/frame_inputs.h"
#include "engine/orvane.h"
#include "engine/recording_run.h"
#include "engine/screen_sources.h"
#include "platform/avi/avi_file.h"
#include "platform/core/clock.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

namespace vidmora {

namespace {

// How often the loop looks whether the sound source went quiet.
constexpr double SoundWatchMs = 250;

double Now() {
    return static_cast<double>(MonotonicMs());
}

// Waits until the clock reads Until (ms) or Keep() turns false, a few ms at a time.
template <class Keep> void SleepUntil(double until, Keep keep) {
    for (double left = until - Now(); left > 0 && keep(); left = until - Now())
        std::this_thread::sleep_for(
            std::chrono::microseconds(static_cast<long long>(std::min(left, 10.0) * 1000)));
}

// A compressing stream takes the rows where they lie; a plain one the frame DIB, which it may
// keep until its writing thread has written it.
TAviResult WriteDib(TAviStream& stream, TDibHandle dib, int position) {
    const std::int64_t size = dib->Header()->biSizeImage;
    const TAviResult result = stream.WriteRows(position, dib->TopRow(), dib->RowStep(), size,
                                               AVIIF_KEYFRAME, dib->ChangedRows());
    if (result != AVIERR_UNSUPPORTED) return result;
    const std::uint8_t* bits = dib->Bits();
    return stream.WriteHeld(position, 1, std::shared_ptr<const TFrameDib>(std::move(dib)), bits,
                            size, AVIIF_KEYFRAME);
}

} // namespace

// In ms of the millisecond clock; the times after the start leave the pauses out.
struct TRecordingRun::TLoopTiming {
    double StartTime = Now();
    double PausedTotal = 0;
    double LastWriteTime = Now();
    double LastPassTime = Now();
    double WriteDuration = 10;
    double LastUpdate = 0;
    double LastSoundWatch = 0;
    int LastIndex = -1;
    // A position that repeats the frame before, written (empty) only once the next one is
    // known: the last position of a run gets a frame, so that players show it to the end.
    int PendingRepeat = -1;
    // The last frame grabbed, which the preview shows again for a repeated position (kept only
    // while the recording is previewed).
    TBitmap LastPreview;
};

bool TRecordingRun::CaptureLoop(TAviStream& stream) {
    TLoopTiming timing;
    const double framePeriod = FSettings.FramePeriodMs();
    while (FRecorder.FRecording) {
        if (FRecorder.FPaused) WaitWhilePaused(timing);

        // The loop sleeps until the next stream position's time, instead of grabbing frames
        // that would be dropped: a frame is grabbed at the time it is placed at, so that the
        // sound recorded meanwhile lies beside it. A time limit wakes it too.
        const double recordingStart = timing.StartTime + timing.PausedTotal;
        const std::optional<double> limit = TimeLimitMs();
        double wakeAt = recordingStart + (timing.LastIndex + 1) * framePeriod;
        if (limit) wakeAt = std::min(wakeAt, recordingStart + *limit);
        SleepUntil(wakeAt, [this] { return FRecorder.FRecording && !FRecorder.FPaused; });
        const double elapsed = Now() - recordingStart;
        // The limit is reached when the elapsed time is: no position at or after it is taken.
        if (limit && elapsed >= *limit) {
            FRecorder.StopRecording();
            break;
        }

        // The frame goes to the stream position of its time stamp; a position already
        // taken keeps its frame, skipped positions count as dropped.
        const int position = FramePosition(elapsed, framePeriod);
        const bool written = position > timing.LastIndex;
        // The preview may be asked for once the run has started: its first frame is grabbed.
        const bool previewing = FRecorder.FPreviewWhileRecording;
        const bool previewWanting = previewing && timing.LastPreview.Empty();
        // The frame's inputs (the cursor among them) are read once: they tell whether the
        // position repeats the last frame, and a frame grabbed is drawn with them.
        const TFrameInputs inputs = ReadFrameInputs();
        if (written && timing.LastIndex >= 0 && !previewWanting &&
            FRecorder.FrameWouldRepeat(inputs)) {
            // A still screen: the position repeats the last frame without a grab.
            if (!WriteRepeat(stream, position, timing)) return false;
            if (previewing) FRecorder.RaisePreview(&timing.LastPreview, true, true);
        } else {
            TBitmap bitmap;
            TDibHandle dib = Grab(previewing ? gmBitmapAndDib : gmDib, &bitmap, inputs);
            if (!dib) return EndWithoutFrame(stream, timing);
            if (written && !WriteFrame(stream, std::move(dib), position, timing)) return false;
            // A frame that is not in the file is none that a later position may repeat.
            if (!written) ThisThreadLastFrame().reset();
            if (previewing) {
                FRecorder.RaisePreview(&bitmap, true, true);
                timing.LastPreview = std::move(bitmap);
            }
        }
        FRecorder.SetElapsed(elapsed);
        UpdateRates(timing, written, elapsed);
        if (elapsed >= timing.LastSoundWatch + SoundWatchMs) {
            timing.LastSoundWatch = elapsed;
            WatchSoundSource();
            if (SoundWriteFailed()) return false;
        }
    }
    // A run stopped before its first pass keeps the screen of its stop as its one frame: a
    // file without a frame shows nothing and tells players no picture format.
    const bool stoppedBeforeFirstPass = timing.LastIndex < 0 && FRecorder.FStopMode == smSave;
    const bool lastWritten = stoppedBeforeFirstPass ? WriteStopFrame(stream, timing)
                                                    : WritePendingRepeat(stream, timing, true);
    if (!lastWritten) return false;
    // In real time the sound records on until the last frame's time is over, so that both
    // last as long.
    if (FSettings.RealTime())
        SleepUntil(timing.StartTime + timing.PausedTotal + (timing.LastIndex + 1) * framePeriod,
                   [] { return true; });
    return true;
}

void TRecordingRun::WaitWhilePaused(TLoopTiming& timing) {
    FRecorder.RaiseEvent(FRecorder.OnPause);
    // Sound and picture pause together, so they stay in step after the pause.
    SetAudioPaused(true);
    const double pauseStart = Now();
    double pauseLength = 0;
    while (FRecorder.FRecording && FRecorder.FPaused) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        pauseLength = Now() - pauseStart;
    }
    // The pause does not count as recording time.
    timing.PausedTotal += pauseLength;
    SetAudioPaused(false);
    FRecorder.RaiseEvent(FRecorder.OnResume);
}

bool TRecordingRun::WriteFrame(TAviStream& stream, TDibHandle dib, int position,
                               TLoopTiming& timing) {
    const double writeStart = Now();
    const TAviResult result = WriteDib(stream, std::move(dib), position);
    // The positions between, a pending repeat among them, become empty ones.
    timing.PendingRepeat = -1;
    return NoteWritten(result, position, timing, writeStart);
}

bool TRecordingRun::EndWithoutFrame(TAviStream& stream, TLoopTiming& timing) {
    // The screen source's own reason (the desktop ended the cast, say) tells more.
    const std::string problem = ThisThreadScreenSource().Problem();
    FRecorder.RaiseError(problem.empty() ? GrabFailureText() : problem);
    // A run that wrote no frame has nothing to save.
    if (FRecorder.FCapturedFrames == 0) FRecorder.RequestStop(smDiscard);
    return WritePendingRepeat(stream, timing, false);
}

bool TRecordingRun::WriteStopFrame(TAviStream& stream, TLoopTiming& timing) {
    TDibHandle dib = Grab(gmDib, nullptr);
    if (!dib) return EndWithoutFrame(stream, timing);
    return WriteFrame(stream, std::move(dib), 0, timing);
}

bool TRecordingRun::WriteRepeat(TAviStream& stream, int position, TLoopTiming& timing) {
    const double writeStart = Now();
    // The way a skipped position is written: an empty frame, which players show as the one
    // before (a compressing stream puts a key frame there when one is due).
    const TAviResult result =
        timing.PendingRepeat < 0 ? AVIERR_OK : stream.Write(timing.PendingRepeat, 1, nullptr, 0, 0);
    timing.PendingRepeat = position;
    return NoteWritten(result, position, timing, writeStart);
}

bool TRecordingRun::WritePendingRepeat(TAviStream& stream, TLoopTiming& timing, bool grab) {
    const int position = timing.PendingRepeat;
    if (position < 0) return true;
    timing.PendingRepeat = -1;
    TDibHandle dib = grab ? Grab(gmDib, nullptr) : nullptr;
    const TAviResult result =
        dib ? WriteDib(stream, std::move(dib), position) : stream.Write(position, 1, nullptr, 0, 0);
    if (result != AVIERR_OK) TellWriteFailure(result);
    return result == AVIERR_OK;
}

bool TRecordingRun::NoteWritten(TAviResult result, int position, TLoopTiming& timing,
                                double writeStart) {
    if (result != AVIERR_OK) {
        TellWriteFailure(result);
        return false;
    }
    if (position - timing.LastIndex > 1)
        FRecorder.FDroppedFrames += position - timing.LastIndex - 1;
    ++FRecorder.FCapturedFrames;
    timing.LastIndex = position;
    FPositionsTaken = position + 1;
    const double t = Now() - timing.PausedTotal;
    if (t - timing.LastWriteTime > 0) {
        const double writtenRate = 1000 / (t - timing.LastWriteTime);
        FRecorder.FCurrentCapturedFps =
            std::min(writtenRate, static_cast<double>(FSettings.PlaybackFps));
    }
    timing.LastWriteTime = t;
    timing.WriteDuration = Now() - writeStart;
    return true;
}

std::optional<double> TRecordingRun::TimeLimitMs() const {
    const TCaptureTimer timer = FRecorder.CaptureTimer();
    const double limit = ((timer.Hour * 60.0 + timer.Min) * 60 + timer.Sec) * 1000;
    if (!timer.TimerOn || limit == 0) return std::nullopt;
    return limit;
}

void TRecordingRun::UpdateRates(TLoopTiming& timing, bool written, double elapsed) {
    const double t = Now() - timing.PausedTotal;
    if (t - timing.LastPassTime > 0) {
        // A pass that wrote nothing is reckoned as if it had written for as long as the last write.
        FRecorder.FRealCapturingFps = written
                                          ? 1000 / (t - timing.LastPassTime)
                                          : 1000 / (t - timing.LastPassTime + timing.WriteDuration);
        timing.LastPassTime = t;
    }
    if (elapsed > timing.LastUpdate + FRecorder.FUpdateRate) {
        timing.LastUpdate = elapsed;
        FRecorder.RaiseEvent(FRecorder.OnUpdate);
    }
}

} // namespace vidmora
