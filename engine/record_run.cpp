/*
 * Records the screen into a temporary AVI file and saves it under the name it was given.
 * StartRecording launches a thread on which RecordThread calls RecordVideo, repeating while it
 * returns -1. RecordVideo takes the stream format from a first frame, opens the file, stays in
 * CaptureLoop until the recording ends, closes the file and, if the stop mode is smSave, calls
 * SaveRecording. The stop commands reach that thread through FStopMode and FRecording, set in that
 * order, since the mode is read once the loop has ended. FTextLock guards the names and elapsed
 * time fields shared between threads.
 */
#include "engine/orvane.h"

#include "selection/high_timer.h"
#include "engine/codec_choice.h"
#include "engine/save_target.h"
#include "platform/avi/avi_file.h"
#include "platform/avi/avi_read_stream.h"
#include "platform/avi/avi_save.h"
#include "platform/avi/compressed_stream.h"
#include "platform/core/clock.h"

#include <QDateTime>
#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace vidmora {

namespace {

constexpr std::uint32_t DefaultCodecHandler = MakeFourCC('M', 'S', 'V', 'C');
constexpr const char* DefaultCodecName = "MS Video Codec";

const std::string GrabFailure = "Error capturing a frame from screen.";

// The double lets a difference of two readings go below zero, which SleepUntil's test for time
// left needs.
double Now() { return timeGetTime(); }

// Waits until the clock reads Until (ms) or Keep() turns false, a few ms at a time.
template <class Keep> void SleepUntil(double until, Keep keep) {
    // The time left is taken from the clock anew each round, so sleeps that overrun do not add up.
    // With 25 ms left it sleeps about 10, 10 and 5 ms and asks keep() before each.
    for (double left = until - Now(); left > 0 && keep(); left = until - Now())
        std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long long>(std::min(left, 10.0) * 1000)));
}

} // namespace

// The timing of one run of the capture loop, in ms of the millisecond clock.
struct TOrvane::TRunTiming {
    double StartTime = Now();
    double PausedTotal = 0;
    // This and LastPassTime hold clock time less PausedTotal, so a pause does not lower the rates
    // computed from them.
    double LastWriteTime = Now();
    double LastPassTime = Now();
    // Used as the length of a write until the first one has been measured.
    double WriteDuration = 10;
    double LastUpdate = 0;
    // With -1, position 0 counts as new: the first pass does not wait for it, and writing it
    // counts no dropped frame.
    int LastIndex = -1;
    double WrittenRate = 0;
};

void TOrvane::ApplyThreadPriority() {
    // Zero means there is no recording thread. The id is read once into a local because that
    // thread sets it back to 0 when it ends.
    if (const int thread = FRecordThreadId; thread != 0) SetThreadPriority(thread, FVideoPriority);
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
    // False means "not yet" here: FStartAfterSelection notes that a start is still wanted, and
    // CancelCapture withdraws it.
    if (FFreeHandPending || FPickWindowPending) {
        FStartAfterSelection = true;
        return false;
    }
    FStartAfterSelection = false;
    if (FFullScreenMode) SetAreaToScreen();

    // The old thread cleared FThreadRunning as its last step, so this wait is short. Assigning to
    // a std::thread that is still joinable would terminate the process.
    if (FRecordThread.joinable()) FRecordThread.join();
    // Both flags are set before the thread exists: CaptureLoop leaves at once when FRecording is
    // false, and a later write to FThreadRunning could undo the thread's own reset.
    FRecording = true;
    FThreadRunning = true;
    FRecordThread = std::thread([this, run = ++FRunNumber] { RecordThread(run); });
    return true;
}

void TOrvane::RecordThread(int run) {
    FRecordThreadId = gettid();
    FSaveSucceeded = false; // a notice of success is about this run only
    ApplyThreadPriority();
    const std::string target = TargetFileName();
    std::error_code error;
    // A bare name such as clip.avi has an empty parent path, which is checked as the current
    // folder.
    const std::filesystem::path folder = std::filesystem::path(target).parent_path();
    if (std::filesystem::is_directory(folder.empty() ? "." : folder, error)) {
        // The work is all in the condition. Before returning -1, RecordVideo sets FCodecHandler to
        // the default, and with that handler a further failure returns 0.
        while (RecordVideo(target) == -1) {
        }
        if (FSaveSucceeded && OnSaving) {
            bool continueWork = true;
            OnSaving(this, 100, "Saving Success...", continueWork);
        }
    } else {
        RaiseError("Not exist file path.");
    }
    // Files that KeepUnsavedRecording has renamed no longer bear these names and so survive.
    DeleteTempFile(FTempVideoFileName);
    DeleteTempFile(FTempAudioFileName);
    FRecordThreadId = 0;
    // Told on the main thread; a run started since then is not touched.
    PostToMain([this, alive = FAlive, run] {
        // *alive is tested first because FRunNumber is read through this, which must not be
        // touched once the recorder is gone.
        if (*alive && run == FRunNumber) RecordThreadDone();
    });
    FThreadRunning = false;
}

void TOrvane::RecordThreadDone() {
    // Needed for runs that ended by themselves, after a failed grab or for want of the target
    // folder, with FRecording still true.
    FRecording = false;
    // Whatever way the run ended, the frame and the tick stop unless the preview goes on.
    if (!FPreviewing) DropPreviewTimer();
}

// FDefaultCodecForced makes RecordVideo skip ChooseCodec and leave the codec name set here alone.
void TOrvane::UseDefaultCodec() {
    FCodecHandler = DefaultCodecHandler;
    std::lock_guard guard(FTextLock);
    FVideoCodecName = DefaultCodecName;
    FDefaultCodecForced = true;
}

int TOrvane::UserAbort() {
    RaiseError("User aborted!");
    FRecording = false;
    FStopMode = smDiscard;
    RaiseEvent(OnStop);
    if (!FPreviewing && OnPreview) OnPreview(this, nullptr, false, false);
    RestoreApplication();
    return 0;
}

// Ends a run whose recording failed. The 0 keeps RecordThread from trying again, and clearing
// FDefaultCodecForced lets the next run choose its codec afresh.
int TOrvane::FailureEnd() {
    if (!FPreviewing && OnPreview) OnPreview(this, nullptr, false, false);
    FStopMode = smDiscard;
    FRecording = false;
    RaiseEvent(OnStop);
    FDefaultCodecForced = false;
    RestoreApplication();
    return 0;
}

// RecordVideo calls this before it has opened anything, so there is no stream, file or sound to
// close.
int TOrvane::FirstGrabFailed() {
    RaiseError(GrabFailure);
    FStopMode = smDiscard;
    FRecording = false;
    RaiseEvent(OnStop);
    RestoreApplication();
    return 0;
}

// Makes one attempt. It returns 1 when the capture went well, 0 when the run is over without that,
// and -1 when it is to be repeated with the default codec. Past the codec choice a failure sets
// error instead of returning, so later steps are skipped while stream, file and sound are still
// closed in one place.
int TOrvane::RecordVideo(const std::string& fileName) {
    // The first frame tells the stream its format.
    const TRect area = FScreenArea.Rect();
    TDibHandle dib = GrabFrame(gmDib, nullptr, InvertFlag(), area.Height, area.Width, area.Top, area.Left);
    if (!dib) return FirstGrabFailed();
    if (!FDefaultCodecForced) { // a retry with the default codec keeps that codec's name
        std::lock_guard guard(FTextLock);
        FVideoCodecName = "No Compressor";
    }

    const TTypeRecord recordType = FRecordType;
    if ((recordType == CompressOnFly || recordType == CompressAfterRecord) &&
        !FDefaultCodecForced && ChooseCodec(dib) == 0)
        return 0;

    bool error = false;
    std::unique_ptr<TAviFile> file;
    TAviStream* plain = nullptr;
    std::unique_ptr<TAviStream> compressed;
    TAviResult result = AVIERR_OK;
    if (!DeleteTempFile(FTempVideoFileName)) {
        RaiseError("Can not delete video temp file.");
        error = true;
    }
    if (!error && !(file = TAviFile::Create(FTempVideoFileName, result))) {
        RaiseError("Error on create AVI file.");
        error = true;
    }
    if (!error) {
        const BITMAPINFOHEADER& header = *dib->Header();
        TAviStreamInfo info;
        info.fccType = streamtypeVIDEO;
        // A recording to be compressed afterwards is written with handler 0; SaveRecording applies
        // FCodecHandler when it makes the target.
        info.fccHandler = recordType == CompressOnFly ? FCodecHandler : 0;
        info.dwFlags = 12;
        info.dwScale = 1;
        // Rate over scale is the playback speed and does not depend on the capture interval:
        // frames taken every 200 ms and played at 25 per second run five times as fast.
        info.dwRate = static_cast<std::uint32_t>(FPlayBackFps.load());
        info.dwQuality = static_cast<std::uint32_t>(FCompressionQuality.load());
        info.dwSuggestedBufferSize = header.biSizeImage;
        info.rcFrame = TRect{0, 0, header.biWidth, header.biHeight};
        if (const int selected = FSelectedCompressor; selected >= 0 && selected < FCompressorCount)
            info.szName = IcText(FCompressorTable[selected].szName, 16);
        if (!(plain = file->CreateStream(info, result))) {
            RaiseError("Error on create AVI stream.");
            error = true;
        }
    }
    if (!error) {
        TAviCompressOptions options;
        options.fccType = streamtypeVIDEO;
        options.fccHandler = recordType == CompressOnFly ? FCodecHandler : 0;
        options.dwKeyFrameEvery = static_cast<std::uint32_t>(FKeyFramesEvery.load());
        options.dwQuality = static_cast<std::uint32_t>(FCompressionQuality.load());
        options.dwFlags = 12;
        if (!(compressed = MakeCompressedStream(*plain, options, result))) {
            RaiseError("Error on compress AVI stream.");
            error = true;
        } else if (compressed->SetFormat(0, dib->Block(), dib->FormatSize()) != AVIERR_OK) {
            RaiseError("Error on set AVI stream format.");
            error = true;
        }
    }
    // The DIB is kept until here because the stream info and SetFormat read from it; the failure
    // paths above come through here too.
    FreeDib(dib);

    if (!error) {
        RaiseEvent(OnStart);
        error = !StartAudioRecorder();
    }
    if (!error) {
        SetElapsed(0);
        FCapturedFrames = 0;
        FRealCapturingFps = 0;
        FDroppedFrames = 0;
        error = !CaptureLoop(*compressed);
    }

    // The end of the run.
    RaiseEvent(OnStop);
    // The codec's last frames go into the file before it is finished.
    if (compressed && compressed->Flush() != AVIERR_OK && !error) {
        // Told just when error was still false, so a flush that fails after an earlier failure
        // adds no second message.
        RaiseError("Error on write data to AVI stream.");
        error = true;
    }
    // The compressing stream was made on plain, which comes from file, so it is released before
    // the file is closed.
    compressed.reset();
    if (file && file->Close() != AVIERR_OK && !error) {
        RaiseError("Error on write data to AVI stream.");
        error = true;
    }
    file.reset();
    StopAudioRecorder();
    RestoreApplication();
    FSaveSucceeded = false;
    if (!error && FStopMode == smSave) {
        FSaveSucceeded = SaveRecording(fileName);
        if (!FSaveSucceeded) KeepUnsavedRecording();
    }
    // A failed save ends here too, since error covers the capture alone; the retry below is for a
    // recording that could not be made.
    if (!error) {
        FDefaultCodecForced = false;
        return 1;
    }
    // Frames written before a failure (a full disk, say) stay on disk for the user.
    if (FCapturedFrames > 0) KeepUnsavedRecording();
    if (recordType == CompressOnFly && FCodecHandler != DefaultCodecHandler) {
        if (Ask(QuestionB)) {
            FCodecHandler = DefaultCodecHandler;
            {
                std::lock_guard guard(FTextLock);
                FVideoCodecName = DefaultCodecName;
            }
            // The repeated run is thrown away unless a stop command sets smSave in the meantime.
            FStopMode = smDiscard;
            FDefaultCodecForced = true;
            return -1;
        }
        RaiseError("User aborted!");
        return FailureEnd();
    }
    RaiseError(std::string("Error creating AVI file with \"") + DefaultCodecName + "\".");
    return FailureEnd();
}

bool TOrvane::CaptureLoop(TAviStream& stream) {
    // The clock starts here, after the file, codec and sound have been set up, so their time is
    // not part of the recording.
    TRunTiming timing;
    while (FRecording) {
        // 1: a pause holds the loop; its length does not count as recording time.
        if (FPaused) {
            RaiseEvent(OnPause);
            // Sound and picture pause together, so they stay in step after the pause.
            SetAudioPaused(true);
            const double pauseStart = Now();
            double pauseLength = 0;
            // Clearing FRecording also ends the wait, so a paused recording can be stopped.
            while (FRecording && FPaused) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                pauseLength = Now() - pauseStart;
            }
            // Started at 1000 and paused from 3000 to 5000, the recording has an elapsed time of
            // 6000 - (1000 + 2000) = 3000 ms when the clock reads 6000.
            timing.PausedTotal += pauseLength;
            SetAudioPaused(false);
            RaiseEvent(OnResume);
        }

        // 2: the elapsed recording time. The loop sleeps while the next stream position
        // cannot start yet, instead of grabbing frames that would be dropped.
        const int msPerFrame = FRecordMspf;
        // The half puts the start midway between two positions. At 40 ms per frame and LastIndex 4
        // it is 180 ms, from where a time is nearer to position 5 (200 ms) than to 4 (160 ms).
        const double nextPositionAt = timing.StartTime + timing.PausedTotal + (timing.LastIndex + 0.5) * msPerFrame;
        SleepUntil(nextPositionAt, [this] { return FRecording && !FPaused; });
        const double elapsed = Now() - (timing.StartTime + timing.PausedTotal);

        // 3: the frame.
        const TRect area = FScreenArea.Rect();
        TBitmap bitmap;
        // The area was read on this pass, so the grab follows one that moves during the recording.
        TDibHandle dib = GrabFrame(gmBitmapAndDib, &bitmap, InvertFlag(), area.Height, area.Width, area.Top, area.Left);
        if (!dib) {
            RaiseError(GrabFailure);
            // The frames so far are good, so this is no write failure: RecordVideo closes the file
            // and obeys the stop mode.
            return true;
        }

        // 4-6: the frame goes to the stream position of its time stamp.
        FFrameIndex = FramePosition(elapsed, msPerFrame);
        // Positions passed over count as dropped: from 4 to 7 they are 5 and 6, so 7 - 4 - 1 = 2.
        if (FFrameIndex - timing.LastIndex > 1) FDroppedFrames += FFrameIndex - timing.LastIndex - 1;
        bool written = false;
        // The index may not have advanced when a stop or pause cut the wait short. Such a frame
        // serves the preview but is not written.
        if (FFrameIndex > timing.LastIndex) {
            const double writeStart = Now();
            // A compressing stream takes the rows where they lie; a plain one the frame DIB.
            TAviResult result = stream.WriteRows(FFrameIndex, dib->TopRow(), dib->RowStep(),
                                                 dib->Header()->biSizeImage, AVIIF_KEYFRAME);
            if (result == AVIERR_UNSUPPORTED)
                result = stream.Write(FFrameIndex, 1, dib->Bits(), dib->Header()->biSizeImage, AVIIF_KEYFRAME);
            if (result != AVIERR_OK) {
                RaiseError("Error on write data to AVI stream.");
                return false;
            }
            ++FCapturedFrames;
            timing.LastIndex = FFrameIndex;
            written = true;
            const double t = Now() - timing.PausedTotal;
            // Two writes in the same millisecond would divide by zero. A gap of 50 ms gives 20
            // frames per second, shown as 15 if that is the playback rate.
            if (t - timing.LastWriteTime > 0) {
                timing.WrittenRate = 1000 / (t - timing.LastWriteTime);
                FCurrentCapturedFps = std::min(timing.WrittenRate, static_cast<double>(FPlayBackFps.load()));
            }
            timing.LastWriteTime = t;
            timing.WriteDuration = Now() - writeStart;
        }

        // 7, 8: the frame as a preview image.
        if (FPreviewWhileRecording && OnPreview) OnPreview(this, &bitmap, true, true);
        // The bitmap passed to OnPreview is a local of this pass, so a handler cannot keep its
        // address.
        FreeDib(dib);

        // 9, 10: the elapsed time and the automatic stop.
        SetElapsed(elapsed);
        const TCaptureTimer timer = CaptureTimer();
        // A timer set to zero is ignored; it would otherwise match in the first second.
        if (timer.TimerOn && (timer.Hour > 0 || timer.Min > 0 || timer.Sec > 0)) {
            bool due;
            {
                std::lock_guard guard(FTextLock);
                due = timer.Hour == FElapsedHours && timer.Min == FElapsedMinutes && timer.Sec == FElapsedSeconds;
            }
            // Called after the lock is released, so the event handlers it raises do not run with
            // FTextLock held.
            if (due) StopRecording();
        }

        // 11, 12: the pass rate and the update event.
        const double t = Now() - timing.PausedTotal;
        if (t - timing.LastPassTime > 0) {
            // A pass without a write is charged the last write's length: 30 ms plus 10 ms gives a
            // rate of 25, not 33.
            FRealCapturingFps = written ? 1000 / (t - timing.LastPassTime)
                                        : 1000 / (t - timing.LastPassTime + timing.WriteDuration);
            timing.LastPassTime = t;
        }
        if (elapsed > timing.LastUpdate + FUpdateRate) {
            timing.LastUpdate = elapsed;
            RaiseEvent(OnUpdate);
        }
    }
    return true;
}

void TOrvane::StopRecording() {
    // Set before FRecording is cleared, because the loop may end at once and RecordVideo then
    // reads the mode.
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
    // With smDiscard, RecordVideo skips SaveRecording and RecordThread deletes the temporary
    // files.
    FStopMode = smDiscard;
    CancelSelection();
    FStartAfterSelection = false;
    if ((FPreviewing || FRecording) && FRestoreAppOnStop && OnRestoreApplication) OnRestoreApplication(this);
    // A preview on its own is switched off; one that runs beside a recording keeps its setting
    // while the recording ends.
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

std::unique_ptr<TAviReadStream> TOrvane::OpenFileStream(const std::string& fileName) {
    std::error_code missing;
    // A missing file gives null without a message, while one that cannot be opened is reported.
    if (!std::filesystem::exists(fileName, missing)) return nullptr;
    TAviResult result = AVIERR_OK;
    std::unique_ptr<TAviReadStream> stream = TAviReadStream::Open(fileName, result);
    if (!stream) RaiseError(OpenErrorText(result));
    return stream;
}

bool TOrvane::SaveRecording(const std::string& fileName) {
    std::unique_ptr<TAviReadStream> video = OpenFileStream(FTempVideoFileName);
    std::unique_ptr<TAviReadStream> audio;
    // A merge file takes the place of the recorded sound, even when it cannot be opened.
    if (!FMergeAudioFile.empty())
        audio = OpenFileStream(FMergeAudioFile);
    else if (FUseAudioRecord && FAudioRecorded)
        audio = OpenFileStream(FTempAudioFileName);
    std::vector<TAviReadStream*> streams;
    for (TAviReadStream* stream : {video.get(), audio.get()})
        if (stream) streams.push_back(stream);
    if (streams.empty()) return false;

    // The old target is deleted after the sources are open, so it stays when there is nothing to
    // save.
    if (!DeleteTempFile(fileName)) {
        RaiseError("Can not delete existing video file.");
        return false;
    }
    // The video is copied as recorded unless it is compressed after recording.
    TAviCompressOptions compressAfter;
    compressAfter.fccType = streamtypeVIDEO;
    compressAfter.fccHandler = FCodecHandler;
    compressAfter.dwKeyFrameEvery = static_cast<std::uint32_t>(FKeyFramesEvery.load());
    compressAfter.dwQuality = static_cast<std::uint32_t>(FCompressionQuality.load());
    compressAfter.dwFlags = 12;
    std::vector<const TAviCompressOptions*> options(streams.size(), nullptr);
    // The video is pushed first and so has index 0; without it, index 0 would be the sound, hence
    // the test.
    if (video && FRecordType == CompressAfterRecord) options[0] = &compressAfter;

    const TAviResult result = SaveAvi(fileName, [this](int percent) { return SaveProgress(percent); }, streams, options);
    if (result == AVIERR_OK) return true;
    RaiseError(AviErrorText(result));
    RaiseEvent(OnStop);
    return false;
}

int TOrvane::SaveProgress(int percent) {
    // The save goes on unless a handler turns this false, which hands SaveAvi -1 instead of 0.
    bool continueWork = true;
    if (FActive && OnSaving) OnSaving(this, percent, "Saving Video...", continueWork);
    return continueWork ? 0 : -1;
}

void TOrvane::KeepUnsavedRecording() {
    // The target was not written whole: the recorded files stay, under names the next
    // recording does not reuse, and the user is told where.
    const std::string stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss-zzz")).toStdString();
    std::string kept;
    for (const auto& [from, extension] : {std::pair{FTempVideoFileName, ".avi"}, std::pair{FTempAudioFileName, ".wav"}}) {
        std::error_code error;
        // A run without sound may have no WAV file, which is no error.
        if (!std::filesystem::exists(from, error)) continue;
        const std::string to = FTempFolder + "Unsaved-" + stamp + extension;
        std::filesystem::rename(from, to, error);
        if (!error) kept += (kept.empty() ? "" : " and ") + to;
    }
    if (!kept.empty()) RaiseError("The recording was not saved; it is kept in " + kept);
}

} // namespace vidmora
