// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/frame_dib.h"
#include "engine/run_description.h"
#include "engine/run_settings.h"
#include "platform/avi/avi_errors.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace vidmora {

class TAviFile;
class TAviReadStream;
class TAviStream;
class TOrvane;
class TReplayRing;
class TReplaySaver;
class TRunSoundSource;
struct TAviCompressOptions;
struct TFrameInputs;
struct TAviStreamInfo;

// One recording: its thread, its temporary files, the capture loop, the sound and the save.
// The recorder makes it on the main thread with the settings of this run, starts it, and
// joins it (destroying it joins too). Everything else here runs on the recording thread.
// "Error capturing a frame from screen.", with the reason the grab left on this thread (then
// forgotten) on a second line.
std::string GrabFailureText();

class TRecordingRun {
public:
    // Number tells this run from later ones when its end reaches the main thread.
    TRecordingRun(TOrvane& recorder, TRunSettings settings, int number);
    ~TRecordingRun();
    TRecordingRun(const TRecordingRun&) = delete;
    TRecordingRun& operator=(const TRecordingRun&) = delete;

    void Start();
    // A replay run: it keeps its last seconds in a ring and saves them when asked (main thread).
    bool Replaying() const { return FReplaySaver != nullptr; }
    bool RequestReplaySave();

private:
    // How an attempt to record ended: over (saved or not), or to be made again with the
    // default codec after the user agreed.
    enum class TAttempt { Over, RetryWithDefaultCodec };
    // Unfit: the default codec would have been offered, but the target's container cannot
    // hold its video.
    enum class TCodecChoice { Chosen, Refused, Unfit, GrabFailed };
    // The temporary AVI file and its stream, compressing or not.
    struct TVideoFile;
    // The timing of the capture loop.
    struct TLoopTiming;

    void Execute();
    // The settings of the run, for the diagnostic log.
    std::string SettingsText() const;
    TAttempt Record();
    TDibHandle GrabFirstFrame();
    // A frame of the run's area, drawn with the inputs read now or with Inputs read just before.
    TFrameInputs ReadFrameInputs();
    TDibHandle Grab(TGrabMode mode, TBitmap* bitmap);
    TDibHandle Grab(TGrabMode mode, TBitmap* bitmap, const TFrameInputs& inputs);
    // Ends a run that could not record: Error told (unless empty), nothing kept, the owner
    // restored.
    TAttempt EndRun(const std::string& error);
    // OnStop, once an attempt.
    void RaiseStop();
    TAttempt AfterFailure();

    // The codec of the run (codec_choice.cpp).
    TCodecChoice ChooseCodec(TDibHandle& dib);
    TCodecChoice DefaultCodecIfAgreed(const std::string& question);
    void UseDefaultCodec();
    // Gives the area the size a codec may accept at multiples of Step.
    void AdjustFrameSize(int step);

    // The temporary video file.
    bool OpenVideo(const TFrameDib& format, TVideoFile& video);
    bool CloseVideo(TVideoFile& video, bool written);
    // Tells that writing the temporary video failed; for the disk with where and why.
    void TellWriteFailure(TAviResult result);

    // The capture loop (capture_loop.cpp): false after a write error.
    bool CaptureLoop(TAviStream& stream);
    void WaitWhilePaused(TLoopTiming& timing);
    bool WriteFrame(TAviStream& stream, TDibHandle dib, int position, TLoopTiming& timing);
    // After a grab that gave no frame: tells it, and ends the run (discarded when it wrote no
    // frame); false after a write error.
    bool EndWithoutFrame(TAviStream& stream, TLoopTiming& timing);
    // Writes a frame grabbed now at the first position (a run stopped before its first pass).
    bool WriteStopFrame(TAviStream& stream, TLoopTiming& timing);
    // A position that repeats the last frame (TOrvane::FrameWouldRepeat) is written empty.
    bool WriteRepeat(TAviStream& stream, int position, TLoopTiming& timing);
    // Writes the repeat still pending, as a grabbed frame when Grab (the run's last position)
    // or empty; false (told) after a write error.
    bool WritePendingRepeat(TAviStream& stream, TLoopTiming& timing, bool grab);
    // The statistics and timing after a frame's write; false (told) when Result is an error.
    bool NoteWritten(TAviResult result, int position, TLoopTiming& timing, double writeStart);
    // The recording time at which the run stops by itself; none without a time limit.
    std::optional<double> TimeLimitMs() const;
    void UpdateRates(TLoopTiming& timing, bool written, double elapsed);

    // The sound (run_audio.cpp): false when an old temporary WAV file is in the way.
    bool StartAudio();
    void SetAudioPaused(bool paused);
    // Tells once for each source that it went quiet (its sound goes on as silence).
    void WatchSoundSource();
    // Notes once both sources have started how much later the second did.
    void NoteSecondSoundStart();
    // Closes the devices and completes the WAV files.
    void StopAudio();
    // Tells, once, that writing a sound file failed, with the folder and the system's reason;
    // the run then ends as after a failed write of the video.
    bool SoundWriteFailed();

    // The save (run_save.cpp), compressed when the run compresses after recording: a recording
    // kept goes into its target in place of a file there; one thrown away into a file that was
    // free.
    enum class TSaveKind { Kept, Discarded };
    bool SaveRecording(const std::string& target, TSaveKind kind);
    std::unique_ptr<TAviReadStream> OpenFileStream(const std::string& fileName);
    void KeepUnsavedRecording();
    // A recording thrown away after frames were written goes into the desktop's trash
    // (run_trash.cpp), told once the run has cleaned up.
    void MoveRecordingToTrash();

    TOrvane& FRecorder;
    TRunSettings FSettings;
    const int FNumber;
    std::uint32_t FCodecHandler = 0;
    // The default codec was chosen (or forced for a retry): no further codec question.
    bool FDefaultCodec = false;
    TFrameSize FFrameSize;
    // What the run records, as its folder's description says.
    TRunDescription FDescription;
    // The microphone and the second source (run_audio.cpp); none without sound.
    std::unique_ptr<TRunSoundSource> FSound;
    std::unique_ptr<TRunSoundSource> FSecondSound;
    // How much later the second source started than the microphone (negative: earlier),
    // once known.
    std::optional<std::chrono::microseconds> FSecondSoundLater;
    TAviFile* FVideoFile = nullptr; // the temporary video while it is open
    // Writing the temporary files failed for the disk (full, say), not for the codec.
    bool FDiskFailed = false;
    bool FSoundWriteTold = false;
    bool FStopRaised = false;
    // Where the trash took the recording; empty when it did not.
    std::string FPathInTrash;
    // A replay run's ring, which the capture loop writes into in place of the temporary video,
    // and its saves (replay_run.cpp).
    std::shared_ptr<TReplayRing> FReplayRing;
    std::unique_ptr<TReplaySaver> FReplaySaver;
    // The stream positions the capture loop has taken, which a replay saved now ends with
    // once the codec has written them.
    std::atomic<std::int64_t> FPositionsTaken{0};
    // When the capture loop started, and whether the replay's saves know how much earlier the
    // microphone did.
    std::chrono::steady_clock::time_point FPictureStart;
    bool FSoundLeadNoted = false;
    void NoteReplaySoundLead();
    void MakeReplaySaver();
    TAviStream* OpenReplayRing(const TAviStreamInfo& info);
    TAviResult CloseReplayRing();
    std::thread FThread;
};

} // namespace vidmora
