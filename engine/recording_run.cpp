// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/recording_run.h"

#include "engine/codec_choice.h"
#include "engine/compressor_catalog.h"
#include "engine/container_check.h"
#include "engine/file_names.h"
#include "engine/frame_inputs.h"
#include "engine/merge_audio_file.h"
#include "engine/orvane.h"
#include "engine/recording_folder.h"
#include "engine/replay_ring.h"
#include "engine/replay_saver.h"
#include "engine/run_description.h"
#include "engine/run_sound_source.h"
#include "engine/save_target.h"
#include "engine/screen_sources.h"
#include "platform/avi/avi_file.h"
#include "platform/avi/avi_file_settings.h"
#include "platform/avi/compressed_stream.h"
#include "platform/avi/queued_stream.h"
#include "platform/core/diagnostic_log.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace vidmora {

namespace {

const std::string GrabFailure = "Error capturing a frame from screen.";
const std::string WriteFailure = "Error on write data to AVI stream.";

} // namespace

struct TRecordingRun::TVideoFile {
    std::unique_ptr<TAviFile> File;
    std::unique_ptr<TAviStream> Stream; // compressing the file's plain stream, or passing on
};

TRecordingRun::TRecordingRun(TOrvane& recorder, TRunSettings settings, int number)
    : FRecorder(recorder), FSettings(std::move(settings)), FNumber(number) {
    if (FSettings.ReplaySeconds > 0) MakeReplaySaver();
}

TRecordingRun::~TRecordingRun() {
    if (FThread.joinable()) FThread.join();
}

void TRecordingRun::Start() {
    FThread = std::thread([this] { Execute(); });
}

void TRecordingRun::Execute() {
    FRecorder.FRecordThreadId = gettid();
    FRecorder.FSaveSucceeded = false; // a notice of success is about this run only
    FRecorder.ApplyThreadPriority();
    LogDiagnostic("run " + std::to_string(FNumber) + " starts: " + SettingsText());
    std::string targetProblem = TargetProblem(FSettings.TargetFileName, FSettings.MergeAudioFile);
    if (targetProblem.empty())
        targetProblem = ContainerProblem(FSettings.TargetFileName, SavedVideoCodec(FSettings));
    if (targetProblem.empty()) targetProblem = SoundCodecProblem(FSettings);
    const std::string soundProblem = MergeAudioFileProblem(FSettings.MergeAudioFile);
    const std::string folderProblem = TargetFolderProblem(FSettings.TargetFileName);
    if (!targetProblem.empty()) {
        FRecorder.RaiseError(targetProblem);
    } else if (!soundProblem.empty()) {
        FRecorder.RaiseError(soundProblem);
    } else if (folderProblem.empty()) {
        // A failed codec may be replaced by the default one once, if the user agrees.
        if (Record() == TAttempt::RetryWithDefaultCodec) Record();
        if (FRecorder.FSaveSucceeded) {
            FRecorder.RaiseProgress(FRecorder.OnSaving, 100, "Saving Success...");
            FRecorder.RaiseEvent(FRecorder.OnSaved);
        }
    } else {
        FRecorder.RaiseError("Not exist file path.\n" + folderProblem);
    }
    LogDiagnostic("run " + std::to_string(FNumber) +
                  " ends: " + (FRecorder.FSaveSucceeded ? "saved" : "not saved") + ", " +
                  std::to_string(FRecorder.FCapturedFrames) + " frames written, " +
                  std::to_string(FRecorder.FDroppedFrames) + " positions dropped" +
                  (FPathInTrash.empty() ? "" : ", moved into the trash as " + FPathInTrash));
    // Whatever became of the run, nothing in the folder is left to recover.
    RemoveRunDescription(FRecorder.FTempFolder);
    if (!FRecorder.FSaveSucceeded) RemoveUnwrittenClaim(FSettings.TargetFileName);
    FRecorder.DeleteTempFile(FRecorder.FTempVideoFileName);
    FRecorder.DeleteTempFile(FRecorder.FTempAudioFileName);
    if (FSettings.UseAudio && !FSettings.SecondAudioInput.empty())
        FRecorder.DeleteTempFile(FRecorder.FTempFolder + TempSecondAudioName);
    // The last word on a cancelled run, after the progress of the cleaning up.
    if (!FPathInTrash.empty() && FRecorder.OnMovedToTrash && FRecorder.FActive)
        FRecorder.OnMovedToTrash(&FRecorder, FPathInTrash);
    FRecorder.FRecordThreadId = 0;
    // Told on the main thread; a run started since then is not touched.
    FRecorder.PostToMain([recorder = &FRecorder, alive = FRecorder.FAlive, run = FNumber] {
        if (*alive && run == recorder->FRunNumber) recorder->RecordThreadDone();
    });
    FRecorder.FThreadRunning = false;
}

std::string TRecordingRun::SettingsText() const {
    const TRunSettings& s = FSettings;
    const std::uint32_t codec = s.CompressorHandler;
    const char fourCC[5] = {static_cast<char>(codec), static_cast<char>(codec >> 8),
                            static_cast<char>(codec >> 16), static_cast<char>(codec >> 24), 0};
    return "target " + s.TargetFileName + ", folder " + FRecorder.FTempFolder + ", area " +
           std::to_string(s.Width) + "x" + std::to_string(s.Height) + ", record type " +
           std::to_string(s.RecordType) + ", codec " + (codec ? fourCC : "none") + ", " +
           std::to_string(s.MsPerFrame) + " ms a frame played at " + std::to_string(s.PlaybackFps) +
           " fps, sound " +
           (s.UseAudio ? "format " + std::to_string(s.AudioFormatIndex + 1) +
                             (s.SecondAudioInput.empty() ? "" : " and " + s.SecondAudioInput)
                       : std::string("off"));
}

TRecordingRun::TAttempt TRecordingRun::Record() {
    FStopRaised = false; // each attempt starts and stops once
    TDibHandle dib = GrabFirstFrame();
    if (!dib) {
        // The screen source's own reason (the desktop refused, say) is all the user is told.
        const std::string problem = ThisThreadScreenSource().Problem();
        return EndRun(problem.empty() ? GrabFailureText() : problem);
    }
    const bool compressing =
        FSettings.RecordType == CompressOnFly || FSettings.RecordType == CompressAfterRecord;
    if (compressing && !FDefaultCodec) {
        const TCodecChoice choice = ChooseCodec(dib);
        if (choice == TCodecChoice::Refused) return EndRun("User aborted!");
        if (choice == TCodecChoice::Unfit)
            return EndRun(ContainerProblem(FSettings.TargetFileName, DefaultCodecHandler));
        if (choice == TCodecChoice::GrabFailed) return EndRun(GrabFailureText());
    }

    TVideoFile video;
    bool good = OpenVideo(*dib, video);
    // The first frame set the file's size (turned when the rotation was on); the others keep it.
    FFrameSize = {dib->Header()->biWidth, std::abs(dib->Header()->biHeight)};
    FreeDib(dib);
    if (good) {
        FRecorder.RaiseEvent(FRecorder.OnStart);
        if (const std::string notice = GifLengthNotice(FSettings); !notice.empty())
            FRecorder.Notice(notice);
        good = StartAudio();
    }
    if (good) {
        FRecorder.SetElapsed(0);
        FRecorder.FCapturedFrames = 0;
        FRecorder.FRealCapturingFps = 0;
        FRecorder.FDroppedFrames = 0;
        FPictureStart = std::chrono::steady_clock::now();
        good = CaptureLoop(*video.Stream);
    }
    // The sound ends where the picture ends, whatever the stop's handlers and the codec's
    // last frames take.
    StopAudio();
    // A sound file that took not all of the sound fails the run as the video's would.
    if (SoundWriteFailed()) good = false;
    RaiseStop();
    good = CloseVideo(video, good);
    FRecorder.RestoreApplication();
    FRecorder.FSaveSucceeded = false;
    if (!good) return AfterFailure();
    if (FReplaySaver) {
        // A replay saves only when asked; what it kept goes with the ring.
        FReplaySaver->Finish();
        FReplayRing.reset();
    } else if (FRecorder.FStopMode == smSave) {
        FRecorder.FSaveSucceeded = SaveRecording(FSettings.TargetFileName, TSaveKind::Kept);
        // Saved: there is nothing left to recover, whatever happens next.
        if (FRecorder.FSaveSucceeded)
            RemoveRunDescription(FRecorder.FTempFolder);
        else
            KeepUnsavedRecording();
    } else if (FRecorder.FCapturedFrames > 0) {
        // Thrown away (Esc, say): undoable from the trash.
        MoveRecordingToTrash();
    }
    return TAttempt::Over;
}

std::string GrabFailureText() {
    // The grab's own reason, when it has one, on a second line.
    std::string& reason = ThisThreadGrabProblem();
    const std::string text = reason.empty() ? GrabFailure : GrabFailure + "\n" + reason;
    reason.clear();
    return text;
}

void TRecordingRun::RaiseStop() {
    if (FStopRaised) return;
    FStopRaised = true;
    FRecorder.RaiseEvent(FRecorder.OnStop);
}

TFrameInputs TRecordingRun::ReadFrameInputs() {
    const TRect area = FRecorder.FScreenArea.Rect();
    return FRecorder.ReadFrameInputs(FRecorder.InvertFlag(),
                                     TRect{area.Left, area.Top, FSettings.Width, FSettings.Height},
                                     FSettings.Colors);
}

TDibHandle TRecordingRun::Grab(TGrabMode mode, TBitmap* bitmap) {
    return Grab(mode, bitmap, ReadFrameInputs());
}

TDibHandle TRecordingRun::Grab(TGrabMode mode, TBitmap* bitmap, const TFrameInputs& inputs) {
    return FRecorder.GrabFrameWith(mode, bitmap, inputs, FFrameSize);
}

TDibHandle TRecordingRun::GrabFirstFrame() {
    // The first frame tells the stream its format. A still screen may send its first picture
    // only when it changes: the run waits for it while the screen is live and no stop came,
    // and records from then on.
    TDibHandle dib = Grab(gmDib, nullptr);
    while (!dib && FRecorder.FRecording && ThisThreadScreenSource().AwaitingFirstPicture())
        dib = Grab(gmDib, nullptr);
    // A retry with the default codec keeps that codec's name.
    if (dib && !FDefaultCodec) FRecorder.SetCodec(FRecorder.FCodecHandler, "No Compressor");
    return dib;
}

TRecordingRun::TAttempt TRecordingRun::EndRun(const std::string& error) {
    if (!error.empty()) FRecorder.RaiseError(error);
    FRecorder.RequestStop(smDiscard);
    RaiseStop();
    if (!FRecorder.FPreviewing) FRecorder.RaisePreview(nullptr, false, false);
    FRecorder.RestoreApplication();
    return TAttempt::Over;
}

TRecordingRun::TAttempt TRecordingRun::AfterFailure() {
    // Frames written before a failure (a full disk, say) stay on disk for the user; a
    // replay's ring goes with the run.
    if (FRecorder.FCapturedFrames > 0 && !FReplaySaver) KeepUnsavedRecording();
    // A disk that takes no more is no fault of the codec: another codec would fare no
    // better, and the failure was told with its reason.
    if (FDiskFailed) return EndRun("");
    if (FSettings.RecordType == CompressOnFly && FCodecHandler != DefaultCodecHandler) {
        const std::string unfit = ContainerProblem(FSettings.TargetFileName, DefaultCodecHandler);
        if (!unfit.empty()) return EndRun(unfit);
        if (!FRecorder.Ask(QuestionB)) return EndRun("User aborted!");
        UseDefaultCodec();
        // The attempt with the default codec is asked nothing yet.
        FRecorder.FStopMode = smNone;
        return TAttempt::RetryWithDefaultCodec;
    }
    return EndRun(std::string("Error creating AVI file with \"") + DefaultCodecName + "\".");
}

bool TRecordingRun::OpenVideo(const TFrameDib& format, TVideoFile& video) {
    const auto fail = [this](const std::string& text) {
        FRecorder.RaiseError(text);
        return false;
    };
    // The folder holds its lock and says what the run records before there is anything to
    // recover in it.
    const std::string& folder = FRecorder.FTempFolder;
    std::string problem = FRecorder.FRecordingFolder->Prepare();
    FDescription = DescribeRun(FSettings, FCodecHandler);
    if (problem.empty()) problem = WriteRunDescription(folder, FDescription);
    if (!problem.empty()) return fail("Error on create AVI file.\n" + folder + ": " + problem);
    if (!FRecorder.DeleteTempFile(FRecorder.FTempVideoFileName))
        return fail("Can not delete video temp file.");
    TAviResult result = AVIERR_OK;
    // Written so that a recording whose process dies can be recovered.
    TAviFileSettings fileSettings;
    fileSettings.Durable = true;
    if (!FReplaySaver) {
        if (!(video.File = CreateAviFile(FRecorder.FTempVideoFileName, fileSettings, result)))
            return fail("Error on create AVI file.\n" + FRecorder.FTempVideoFileName + ": " +
                        std::strerror(errno));
        FVideoFile = video.File.get();
    }

    const BITMAPINFOHEADER& header = *format.Header();
    const std::uint32_t handler = FSettings.RecordType == CompressOnFly ? FCodecHandler : 0;
    TAviStreamInfo info;
    info.fccType = streamtypeVIDEO;
    info.fccHandler = handler;
    info.dwFlags = 12;
    info.dwScale = 1;
    info.dwRate = static_cast<std::uint32_t>(FSettings.PlaybackFps);
    info.dwQuality = static_cast<std::uint32_t>(FSettings.Quality);
    info.dwSuggestedBufferSize = header.biSizeImage;
    info.szName = FSettings.CompressorName;
    TAviStream* plain =
        FReplaySaver ? OpenReplayRing(info) : video.File->CreateStream(info, result);
    if (!plain) return fail("Error on create AVI stream.");
    // Uncompressed frames are written on a thread of their own, so that a slow write into the
    // file costs the capture loop no position; compressed ones by the compressing thread.
    video.Stream =
        handler == 0
            ? MakeQueuedStream(*plain)
            : MakeCompressedStream(*plain,
                                   RunCompressOptions(handler,
                                                      FReplaySaver ? ReplayKeyFramesEvery(FSettings)
                                                                   : FSettings.KeyFramesEvery,
                                                      FSettings.Quality, FSettings.MsPerFrame),
                                   result);
    if (!video.Stream) return fail("Error on compress AVI stream.");
    if (video.Stream->SetFormat(0, format.Block(), format.FormatSize()) != AVIERR_OK)
        return fail("Error on set AVI stream format.");
    return true;
}

bool TRecordingRun::CloseVideo(TVideoFile& video, bool written) {
    // The codec's last frames go into the file before it is finished.
    const TAviResult flushed = video.Stream ? video.Stream->Flush() : AVIERR_OK;
    if (flushed != AVIERR_OK && written) {
        TellWriteFailure(flushed);
        written = false;
    }
    video.Stream.reset();
    const TAviResult closed = video.File ? video.File->Close() : CloseReplayRing();
    if (closed != AVIERR_OK && written) {
        TellWriteFailure(closed);
        written = false;
    }
    FVideoFile = nullptr;
    video.File.reset();
    return written;
}

void TRecordingRun::TellWriteFailure(TAviResult result) {
    std::string text = WriteFailure;
    if (result == AVIERR_FILEWRITE) {
        FDiskFailed = true;
        const std::error_code reason = FVideoFile    ? FVideoFile->WriteError()
                                       : FReplayRing ? FReplayRing->WriteError()
                                                     : std::error_code();
        if (reason) text += "\n" + FRecorder.FTempFolder + ": " + reason.message();
    }
    FRecorder.RaiseError(text);
}

} // namespace vidmora
