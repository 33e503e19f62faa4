// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/compressor_catalog.h"
#include "engine/container_check.h"
#include "engine/file_names.h"
#include "engine/orvane.h"
#include "engine/playback_speed.h"
#include "engine/preview_control.h"
#include "engine/recording_run.h"
#include "engine/screen_sources.h"
#include "platform/core/thread_priority.h"

namespace vidmora {

// FRecordThreadId is zero unless a run's thread is working: Execute stores its gettid() before it
// calls this and puts the zero back at its end. The local copy makes the test and the call use the
// same id even if the run ends in between.
void TOrvane::ApplyThreadPriority() {
    if (const int thread = FRecordThreadId; thread != 0) SetThreadPriority(thread, FVideoPriority);
}

TRunSettings TOrvane::RunSettings(const std::string& fileName) const {
    TRunSettings settings;
    settings.TargetFileName = fileName;
    settings.RecordType = FRecordType;
    settings.MsPerFrame = FRecordMspf;
    settings.PlaybackFps = FPlayBackFps;
    settings.Colors = FColors;
    const TRect area = FScreenArea.Rect();
    settings.Width = area.Width;
    settings.Height = area.Height;
    settings.SelectedCompressor = FSelectedCompressor;
    // An index outside the catalog, -1 for instance, leaves the handler and name as TRunSettings
    // initialises them.
    if (settings.SelectedCompressor >= 0 && settings.SelectedCompressor < FCompressors->Count()) {
        const ICINFO& entry = FCompressors->Entry(settings.SelectedCompressor);
        settings.CompressorHandler = entry.fccHandler;
        settings.CompressorName = IcText(entry.szName, 16);
    }
    settings.KeyFramesEvery = FKeyFramesEvery;
    settings.Quality = FCompressionQuality;
    settings.UseAudio = FUseAudioRecord;
    settings.AudioFormatIndex = FAudioFormatIndex;
    settings.MicrophoneSource = FMicrophoneSource;
    settings.SecondAudioInput = FSecondAudioInput;
    settings.AudioTracksSeparate = FAudioTracksSeparate;
    settings.SoundCodec = FAudioCodec;
    settings.Gif = {FGifFps, FGifWidth};
    const TCaptureTimer limit = CaptureTimer();
    const double limitSeconds = limit.Hour * 3600.0 + limit.Min * 60.0 + limit.Sec;
    settings.PlannedSeconds = FPlannedSeconds;
    // The shorter of the two lengths wins, and a planned length of 0 counts as none. A timer of 0
    // h 1 min 30 s gives 90: planned 0 or 120 becomes 90, planned 60 stays 60.
    if (limit.TimerOn && limitSeconds > 0 &&
        (settings.PlannedSeconds == 0 || limitSeconds < settings.PlannedSeconds))
        settings.PlannedSeconds = limitSeconds;
    settings.MergeAudioFile = FMergeAudioFile;
    // A GIF holds pictures alone: no sound is recorded for it.
    if (ContainerOfFile(settings.TargetFileName) == TContainer::Gif) {
        // Has to come after the assignments above, which would otherwise put the sound back.
        settings.UseAudio = false;
        settings.MergeAudioFile.clear();
    }
    settings.ReplaySeconds = FReplaySeconds;
    return settings;
}

// The container's problem is told before the sound codec's, the order Execute keeps when it checks
// again on the recording thread.
std::string TOrvane::TargetContainerProblem(const std::string& fileName) const {
    const TRunSettings settings = RunSettings(fileName);
    const std::string problem = ContainerProblem(fileName, SavedVideoCodec(settings));
    return problem.empty() ? SoundCodecProblem(settings) : problem;
}

std::string TOrvane::SoundTimingProblem() const {
    if (!FUseAudioRecord && FMergeAudioFile.empty()) return {};
    // Qualified because the plain name would find this member, which takes no arguments.
    return vidmora::SoundTimingProblem(FRecordMspf, FPlayBackFps);
}

bool TOrvane::StartWaitsForSelection() const {
    return FPreview->StartWaitsForSelection();
}

// True only when a run's thread was started. False is not always a refusal: a start that waits for
// a selection returns it too, and keeps the claimed file name that the refusals after the busy
// test give up.
bool TOrvane::StartRecording(const std::string& fileName) {
    // A run that is still saving its last recording finishes first.
    if (FRecording || FThreadRunning) return false;
    // Sound plays in real time: a picture that does not would drift away from it.
    if (const std::string problem = SoundTimingProblem(); !problem.empty()) {
        RemoveUnwrittenClaim(fileName);
        RaiseError(problem);
        return false;
    }
    if (!AskForScreen()) {
        RemoveUnwrittenClaim(fileName);
        return false;
    }
    if (FScreenArea.ScreenRegion() == FixedMoving &&
        !ThisThreadScreenSource().TellsCursorPosition()) {
        RemoveUnwrittenClaim(fileName);
        RaiseError("This desktop does not tell where the pointer is, so the area cannot follow "
                   "it: choose a fixed area or the full screen.");
        return false;
    }
    {
        // The scope lets go of the lock before OnMinimizeApplication is called.
        std::lock_guard guard(FTextLock);
        FTargetFileName = fileName;
    }
    if (FMinimizeAppOnStart && OnMinimizeApplication) OnMinimizeApplication(this);

    // A recording that waits for a selection is started by the confirmed selection.
    if (!FPreview->StartTickForRecording()) return false;

    FRun.reset();       // joins the last run's thread, which has ended
    FStopMode = smNone; // no stop is asked of the new run yet
    // Both flags are up before Start: GrabFirstFrame stops waiting once FRecording is false, and a
    // run that fails at once could clear FThreadRunning before a later assignment set it again,
    // which would block every further start.
    FRecording = true;
    FThreadRunning = true;
    // The new number makes a late end notice harmless: one posted by run 3 is ignored once run 4
    // has been made.
    FRun = std::make_unique<TRecordingRun>(*this, RunSettings(fileName), ++FRunNumber);
    FRun->Start();
    return true;
}

// Reached through PostToMain at the end of Execute, so it also lowers FRecording for a run that
// ended before any stop was asked.
void TOrvane::RecordThreadDone() {
    FRecording = false;
    FPreview->RecordingEnded();
}

bool TOrvane::RequestStop(TStopMode mode) {
    TStopMode none = smNone;
    // Only the first request sets the mode. After smSave, the smDiscard that EndRun asks for
    // changes nothing and gets false.
    const bool first = FStopMode.compare_exchange_strong(none, mode);
    // Lowered after the mode is set, so a thread that sees the recording over also finds out how
    // it is to end.
    FRecording = false;
    return first;
}

// Unlike FinishRecording, this also ends a pause and raises OnRecordStopped, whether or not a
// recording runs.
void TOrvane::StopRecording() {
    RequestStop(smSave);
    FPaused = false;
    SetPreview(FPreviewing);
    RaiseEvent(OnRecordStopped);
}

void TOrvane::FinishRecording() {
    if (FRecording) {
        RequestStop(smSave);
        SetPreview(FPreviewing);
    }
}

void TOrvane::CancelCapture() {
    FPreview->CancelSelection();
    // Tested before the steps below change the flags it reads.
    if ((FPreviewing || FRecording) && FRestoreAppOnStop && OnRestoreApplication)
        OnRestoreApplication(this);
    if (FPreviewing && !FRecording) SetPreview(false);
    if (FRecording) {
        // Record then moves the written frames into the trash instead of saving them; a replay run
        // just drops its ring.
        RequestStop(smDiscard);
        SetPreview(FPreviewing);
    }
}

void TOrvane::AcceptSelection() {
    FPreview->AcceptPickedWindow();
    // Accepting during a recording ends it with a save, where CancelCapture discards it.
    if (FRecording) {
        RequestStop(smSave);
        SetPreview(FPreviewing);
    }
}

} // namespace vidmora
