#include "engine/recording_run.h"

#include "audio/stock_audio_recorder.h"
#include "engine/codec_choice.h"
#include "engine/compressor_catalog.h"
#include "engine/orvane.h"
#include "platform/avi/avi_file.h"
#include "platform/avi/avi_file_settings.h"
#include "platform/avi/compressed_stream.h"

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
    : FRecorder(recorder), FSettings(std::move(settings)), FNumber(number) {}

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
    std::error_code error;
    const std::filesystem::path folder =
        std::filesystem::path(FSettings.TargetFileName).parent_path();
    if (std::filesystem::is_directory(folder.empty() ? "." : folder, error)) {
        // A failed codec may be replaced by the default one once, if the user agrees.
        if (Record() == TAttempt::RetryWithDefaultCodec) Record();
        if (FRecorder.FSaveSucceeded)
            FRecorder.RaiseProgress(FRecorder.OnSaving, 100, "Saving Success...");
    } else {
        FRecorder.RaiseError("Not exist file path.");
    }
    FRecorder.DeleteTempFile(FRecorder.FTempVideoFileName);
    FRecorder.DeleteTempFile(FRecorder.FTempAudioFileName);
    FRecorder.FRecordThreadId = 0;
    // Told on the main thread; a run started since then is not touched.
    FRecorder.PostToMain([recorder = &FRecorder, alive = FRecorder.FAlive, run = FNumber] {
        if (*alive && run == recorder->FRunNumber) recorder->RecordThreadDone();
    });
    FRecorder.FThreadRunning = false;
}

TRecordingRun::TAttempt TRecordingRun::Record() {
    TDibHandle dib = GrabFirstFrame();
    if (!dib) return EndRun(GrabFailure);
    const bool compressing =
        FSettings.RecordType == CompressOnFly || FSettings.RecordType == CompressAfterRecord;
    if (compressing && !FDefaultCodec) {
        const TCodecChoice choice = ChooseCodec(dib);
        if (choice == TCodecChoice::Refused) return EndRun("User aborted!");
        if (choice == TCodecChoice::GrabFailed) return EndRun(GrabFailure);
    }

    TVideoFile video;
    bool good = OpenVideo(*dib, video);
    FreeDib(dib);
    if (good) {
        FRecorder.RaiseEvent(FRecorder.OnStart);
        good = StartAudio();
    }
    if (good) {
        FRecorder.SetElapsed(0);
        FRecorder.FCapturedFrames = 0;
        FRecorder.FRealCapturingFps = 0;
        FRecorder.FDroppedFrames = 0;
        good = CaptureLoop(*video.Stream);
    }
    FRecorder.RaiseEvent(FRecorder.OnStop);
    good = CloseVideo(video, good);
    StopAudio();
    FRecorder.RestoreApplication();
    FRecorder.FSaveSucceeded = false;
    if (!good) return AfterFailure();
    if (FRecorder.FStopMode == smSave) {
        FRecorder.FSaveSucceeded = SaveRecording();
        if (!FRecorder.FSaveSucceeded) KeepUnsavedRecording();
    }
    return TAttempt::Over;
}

TDibHandle TRecordingRun::Grab(TGrabMode mode, TBitmap* bitmap) {
    const TRect area = FRecorder.FScreenArea.Rect();
    return FRecorder.GrabFrameAt(mode, bitmap, FRecorder.InvertFlag(),
                                 TRect{area.Left, area.Top, FSettings.Width, FSettings.Height},
                                 FSettings.Colors);
}

TDibHandle TRecordingRun::GrabFirstFrame() {
    // The first frame tells the stream its format.
    TDibHandle dib = Grab(gmDib, nullptr);
    // A retry with the default codec keeps that codec's name.
    if (dib && !FDefaultCodec) FRecorder.SetCodec(FRecorder.FCodecHandler, "No Compressor");
    return dib;
}

TRecordingRun::TAttempt TRecordingRun::EndRun(const std::string& error) {
    FRecorder.RaiseError(error);
    FRecorder.FStopMode = smDiscard;
    FRecorder.FRecording = false;
    FRecorder.RaiseEvent(FRecorder.OnStop);
    if (!FRecorder.FPreviewing) FRecorder.RaisePreview(nullptr, false, false);
    FRecorder.RestoreApplication();
    return TAttempt::Over;
}

TRecordingRun::TAttempt TRecordingRun::AfterFailure() {
    // Frames written before a failure (a full disk, say) stay on disk for the user.
    if (FRecorder.FCapturedFrames > 0) KeepUnsavedRecording();
    if (FSettings.RecordType == CompressOnFly && FCodecHandler != DefaultCodecHandler) {
        if (!FRecorder.Ask(QuestionB)) return EndRun("User aborted!");
        UseDefaultCodec();
        FRecorder.FStopMode = smDiscard;
        return TAttempt::RetryWithDefaultCodec;
    }
    return EndRun(std::string("Error creating AVI file with \"") + DefaultCodecName + "\".");
}

bool TRecordingRun::OpenVideo(const TFrameDib& format, TVideoFile& video) {
    const auto fail = [this](const char* text) {
        FRecorder.RaiseError(text);
        return false;
    };
    if (!FRecorder.DeleteTempFile(FRecorder.FTempVideoFileName))
        return fail("Can not delete video temp file.");
    TAviResult result = AVIERR_OK;
    // Durable: a kill of the process leaves a file whose frames can be read back.
    TAviFileSettings settings;
    settings.Durable = true;
    if (!(video.File = CreateAviFile(FRecorder.FTempVideoFileName, settings, result)))
        return fail("Error on create AVI file.");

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
    info.rcFrame = TRect{0, 0, header.biWidth, header.biHeight};
    info.szName = FSettings.CompressorName;
    TAviStream* plain = video.File->CreateStream(info, result);
    if (!plain) return fail("Error on create AVI stream.");
    if (!(video.Stream = MakeCompressedStream(*plain, CompressOptions(handler), result)))
        return fail("Error on compress AVI stream.");
    if (video.Stream->SetFormat(0, format.Block(), format.FormatSize()) != AVIERR_OK)
        return fail("Error on set AVI stream format.");
    return true;
}

bool TRecordingRun::CloseVideo(TVideoFile& video, bool written) {
    // The codec's last frames go into the file before it is finished.
    if (video.Stream && video.Stream->Flush() != AVIERR_OK && written) {
        FRecorder.RaiseError(WriteFailure);
        written = false;
    }
    video.Stream.reset();
    if (video.File && video.File->Close() != AVIERR_OK && written) {
        FRecorder.RaiseError(WriteFailure);
        written = false;
    }
    video.File.reset();
    return written;
}

TAviCompressOptions TRecordingRun::CompressOptions(std::uint32_t handler) const {
    TAviCompressOptions options;
    options.fccType = streamtypeVIDEO;
    options.fccHandler = handler;
    options.dwKeyFrameEvery = static_cast<std::uint32_t>(FSettings.KeyFramesEvery);
    options.dwQuality = static_cast<std::uint32_t>(FSettings.Quality);
    options.dwFlags = 12;
    return options;
}

} // namespace vidmora
