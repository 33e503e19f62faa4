#include "engine/compressor_catalog.h"
#include "engine/orvane.h"
#include "engine/recording_run.h"
#include "platform/core/thread_priority.h"
#include "selection/high_timer.h"

namespace vidmora {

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
    if (settings.SelectedCompressor >= 0 && settings.SelectedCompressor < FCompressors->Count()) {
        const ICINFO& entry = FCompressors->Entry(settings.SelectedCompressor);
        settings.CompressorHandler = entry.fccHandler;
        settings.CompressorName = IcText(entry.szName, 16);
    }
    settings.KeyFramesEvery = FKeyFramesEvery;
    settings.Quality = FCompressionQuality;
    settings.UseAudio = FUseAudioRecord;
    settings.AudioFormatIndex = FAudioFormatIndex;
    settings.MergeAudioFile = FMergeAudioFile;
    return settings;
}

bool TOrvane::StartRecording(const std::string& fileName) {
    // A run that is still saving its last recording finishes first.
    if (FRecording || FThreadRunning) return false;
    {
        std::lock_guard guard(FTextLock);
        FTargetFileName = fileName;
    }
    if (FMinimizeAppOnStart && OnMinimizeApplication) OnMinimizeApplication(this);

    SetModeFlags(FScreenArea.ScreenRegion());
    // The tick moves a following area, shows the frame and runs a pending selection.
    PreparePreviewTimer();
    FPreviewTimer->SetEnabled(true);
    UpdateKeyCommands();
    if (FFreeHandPending || FPickWindowPending) {
        FStartAfterSelection = true;
        return false;
    }
    FStartAfterSelection = false;
    if (FFullScreenMode) SetAreaToScreen();

    FRun.reset(); // joins the last run's thread, which has ended
    FRecording = true;
    FThreadRunning = true;
    FRun = std::make_unique<TRecordingRun>(*this, RunSettings(fileName), ++FRunNumber);
    FRun->Start();
    return true;
}

void TOrvane::RecordThreadDone() {
    FRecording = false;
    // Whatever way the run ended, the frame and the tick stop unless the preview goes on.
    if (!FPreviewing) DropPreviewTimer();
}

void TOrvane::StopRecording() {
    FStopMode = smSave;
    FRecording = false;
    FPaused = false;
    SetPreview(FPreviewing);
    RaiseEvent(OnRecordStopped);
}

void TOrvane::FinishRecording() {
    FStopMode = smSave;
    if (FRecording) {
        FRecording = false;
        SetPreview(FPreviewing);
    }
}

void TOrvane::CancelCapture() {
    FStopMode = smDiscard;
    CancelSelection();
    FStartAfterSelection = false;
    if ((FPreviewing || FRecording) && FRestoreAppOnStop && OnRestoreApplication)
        OnRestoreApplication(this);
    if (FPreviewing && !FRecording) SetPreview(false);
    if (FRecording) {
        FRecording = false;
        SetPreview(FPreviewing);
    }
}

void TOrvane::AcceptSelection() {
    AcceptPickedWindow();
    if (FRecording) {
        // Accepting keeps the recording, whatever an earlier run left in the stop mode.
        FStopMode = smSave;
        FRecording = false;
        SetPreview(FPreviewing);
    }
}

} // namespace vidmora
