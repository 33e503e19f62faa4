// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/frame_dib.h"
#include "engine/orvane_types.h"
#include "engine/run_settings.h"
#include "engine/screen_area.h"
#include "filters/filter_settings.h"
#include "platform/core/colour.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class QWidget;

namespace vidmora {

struct TFrameInputs;

struct ICINFO;
class TAudioMixer;
class TCompressorCatalog;
class TFlashingWnd;
class TFreeHandWindow;
class TPreviewControl;
class TRecordingFolder;
class TRecordingRun;
class TSelObjWindow;

// A recording source: its name, its volume in percent (-1 without a reading), whether it
// has a volume control, and what the user knows it by (empty when the server says nothing).
struct AudioInfo {
    std::string Name;
    int Volume = -1;
    bool HasVolume = false;
    std::string Description;
};
using TGetAudioInfo = std::vector<AudioInfo>;

// Hours, minutes, seconds and milliseconds of a non-negative time in milliseconds.
struct TElapsedParts {
    int Hours, Minutes, Seconds, Milliseconds;
};
TElapsedParts SplitMilliseconds(double milliseconds);

// The recorder: every recording setting as a property, the commands, the statistics of the
// running recording, and events whose first argument is the recorder.
//
// Threads. The recorder belongs to the thread that made it, the main thread (the Qt GUI
// thread where there is one): every command and setter is called there unless its comment
// says otherwise. The getters of numbers and switches, of ScreenArea and FilterValues, the
// statistics and their texts may be called from any thread; About, the lists and the tables
// on the main thread. Setters may be called during a recording; the running recording keeps
// the settings it started with (TRunSettings), except the picture's live parts: filters,
// cursor, time stamp, overlay and the area's position.
// Events of a recording are raised on its recording thread, which the recorder starts and
// joins; an application hands them to its own thread before touching widgets. Questions and
// notices go through OnQuestion, which answers No when unassigned. Once the recorder is being
// destroyed no further event reaches its owner and every question is answered No.
class TOrvane {
public:
    TOrvane();
    // Ends a selection, a preview or a recording (discarded into the trash) and waits for the
    // recording thread; the temporary files are removed as at a normal end.
    ~TOrvane();
    TOrvane(const TOrvane&) = delete;
    TOrvane& operator=(const TOrvane&) = delete;

    // Published properties.
    const std::string& About() const { return FAbout; }
    void SetAbout(const std::string& value) { FAbout = value; }
    std::string ORV_Version() const { return "5.2.3.0"; }
    void SetORV_Version(const std::string&) {}
    TTypeRecord RecordType() const { return FRecordType; }
    void SetRecordType(TTypeRecord value);
    int CurrentMonitor() const { return FCurrentMonitor; }
    void SetCurrentMonitor(int value);
    bool RecordAllMonitors() const { return FRecordAllMonitors; }
    void SetRecordAllMonitors(bool value) { FRecordAllMonitors = value; }
    int UpdateRate() const { return FUpdateRate; }
    void SetUpdateRate(int value);
    int PlayBack_FPS() const { return FPlayBackFps; }
    void SetPlayBack_FPS(int value);
    int Record_MSPF() const { return FRecordMspf; }
    void SetRecord_MSPF(int value);
    int KeyFramesEvery() const { return FKeyFramesEvery; }
    void SetKeyFramesEvery(int value) { FKeyFramesEvery = value; }
    int CompressionQuality() const { return FCompressionQuality; }
    void SetCompressionQuality(int value);
    TPixelFormat Colors() const { return FColors; }
    void SetColors(TPixelFormat value);
    int ColorBits() const { return FColorBits; }
    TColor RegionColor1() const { return FRegionColor1; }
    void SetRegionColor1(TColor value) { FRegionColor1 = value; }
    TColor RegionColor2() const { return FRegionColor2; }
    void SetRegionColor2(TColor value) { FRegionColor2 = value; }
    int SelectedCompressor() const { return FSelectedCompressor; }
    void SetSelectedCompressor(int value) { FSelectedCompressor = value; }
    bool UseAudioRecord() const { return FUseAudioRecord; }
    void SetUseAudioRecord(bool value) { FUseAudioRecord = value; }
    bool RecordCursor() const { return FRecordCursor; }
    void SetRecordCursor(bool value) { FRecordCursor = value; }
    bool DrawAreaCapture() const { return FDrawAreaCapture; }
    void SetDrawAreaCapture(bool value) { FDrawAreaCapture = value; }
    bool LineRectClear() const { return FLineRectClear; }
    void SetLineRectClear(bool value);
    bool MinimizeAppOnStart() const { return FMinimizeAppOnStart; }
    void SetMinimizeAppOnStart(bool value) { FMinimizeAppOnStart = value; }
    bool RestoreAppOnStop() const { return FRestoreAppOnStop; }
    void SetRestoreAppOnStop(bool value) { FRestoreAppOnStop = value; }
    TThreadPriority VideoPriority() const { return FVideoPriority; }
    void SetVideoPriority(TThreadPriority value);
    bool OvelayDrawing() const { return FOvelayDrawing; }
    void SetOvelayDrawing(bool value) { FOvelayDrawing = value; }
    bool EffectToOvelayDraw() const { return FEffectToOvelayDraw; }
    void SetEffectToOvelayDraw(bool value) { FEffectToOvelayDraw = value; }
    TScreenArea& ScreenArea() { return FScreenArea; }
    void SetScreenArea(const TScreenArea& value) { FScreenArea.Assign(value); }
    TFilterValues& FilterValues() { return FFilterValues; }
    void SetFilterValues(const TFilterValues& value) { FFilterValues.Assign(value); }
    TUseFilters UseFilters() const { return TUseFilters::FromBits(FUseFilters.load()); }
    void SetUseFilters(TUseFilters value);

    // Published events.
    std::function<void(TOrvane*, const std::string&)> OnError;
    std::function<void(TOrvane*)> OnUpdate;
    std::function<void(TOrvane*)> OnStart;
    std::function<void(TOrvane*)> OnStop;
    std::function<void(TOrvane*)> OnPause;
    std::function<void(TOrvane*)> OnResume;
    std::function<void(TOrvane*, TBitmap* previewBitmap, bool preview, bool recording)> OnPreview;
    std::function<void(TOrvane*, int percent, const std::string& statusCaption, bool& continueWork)>
        OnSaving;
    std::function<void(TOrvane*, int percent, const std::string& statusCaption, bool& continueWork)>
        OnDeleting;
    // Draws into a grabbed frame (32 bits, bmpWidth x bmpHeight), e.g. with a QPainter on
    // its Image().
    std::function<void(TOrvane*, TBitmap& frame, int bmpWidth, int bmpHeight)> OnOverlay;
    std::function<void(TOrvane*)> OnRecordStopped;
    // A start that waited for the area to be selected was given up (Esc, or nothing selected):
    // no recording runs. On the main thread.
    std::function<void(TOrvane*)> OnStartCancelled;
    // A run's recording is saved at its target (TargetFileName). On the recording thread.
    std::function<void(TOrvane*)> OnSaved;
    // A recording thrown away after frames were written (Esc, a failed grab, the recorder
    // destroyed during a run) went into the desktop's trash: PathInTrash, a playable file under
    // the name it was to have, with its sound. Where no trash takes it, the recording stays at
    // its target, saved (SaveSucceeded), and OnError says so instead.
    std::function<void(TOrvane*, const std::string& pathInTrash)> OnMovedToTrash;

    // What the recorder asks of its application.
    // Yes (true) or No to a question; OK to a notice. Unassigned: No.
    std::function<bool(TOrvane*, const TUserQuestion&)> OnQuestion;
    // Whether frames carry the date and time. Unassigned: they do.
    std::function<bool(TOrvane*)> OnTimeStampWanted;
    std::function<void(TOrvane*)> OnMinimizeApplication;
    std::function<void(TOrvane*)> OnRestoreApplication;
    // Runs a task on the application's main thread (the end of a recording thread is
    // reported there). Unassigned: through Qt's event loop when a Qt application exists,
    // otherwise at once on the calling thread.
    std::function<void(std::function<void()>)> PostToMainThread;

    // Public members.
    bool Recording() const { return FRecording.load(); }
    bool Paused() const { return FPaused.load(); }
    bool Previewing() const { return FPreviewing.load(); }
    // A recording thread is still at work (recording, saving or cleaning up).
    bool ThreadRunning() const { return FThreadRunning.load(); }
    int CapturedFrames() const { return FCapturedFrames.load(); }
    int DroppedFrames() const { return FDroppedFrames.load(); }
    double CurrentCapturedFPS() const { return FCurrentCapturedFps.load(); }
    double RealCapturingFPS() const { return FRealCapturingFps.load(); }
    std::string ElapsedTimeText() const;
    TElapsedParts Elapsed() const;
    std::string VideoCodecName() const;
    TCaptureTimer CaptureTimer() const;
    void SetCaptureTimer(const TCaptureTimer& value);
    int AudioFormatIndex() const { return FAudioFormatIndex; }
    // Accepted only for -1 (none chosen) and the indexes of the twenty standard formats.
    void SetAudioFormatIndex(int value);
    int AudioInputIndex() const { return FAudioInputIndex; }
    void SetAudioInputIndex(int value) { FAudioInputIndex = value; }
    // One entry per recording source of the mixer, then one for its recording destination.
    const TGetAudioInfo& AudioInputInfo() const { return FAudioInputInfo; }
    const std::vector<std::string>& AudioInputList() const { return FAudioInputList; }
    const std::vector<std::string>& AudioFormatList() const { return FAudioFormatList; }

    // Recording sources and formats (audio_inputs.cpp), for the user interface's thread.
    // Lists the sources with their volumes and finds the selected one.
    const std::vector<std::string>& GetAudioInputs();
    // Makes the source of that exact name the one recordings come from.
    void SetAudioInput(const std::string& name);
    void SetAudioInputVolume(const std::string& name, int percent);
    // The twenty standard formats; the first call also sets AudioFormatIndex.
    const std::vector<std::string>& GetAudioFormats();

    // Commands. StopRecording, FinishRecording, CancelCapture, the pause commands and
    // SetPreview may also be called on the recording thread (from its events).
    // Copies the settings and starts the recording thread, or waits for a selection first
    // (then false); false too while the last recording's thread is still at work.
    bool StartRecording(const std::string& fileName);
    // Empty when the video these settings record can go into FileName's container (its
    // extension chooses it); otherwise why not. A run that starts asks it too and records
    // nothing then.
    std::string TargetContainerProblem(const std::string& fileName) const;
    // Empty unless the run records sound (the microphone or a sound file) at a record interval
    // and playback rate that do not play in real time: then why StartRecording refuses it.
    std::string SoundTimingProblem() const;
    // A start is waiting for the user to pick a window or drag an area.
    bool StartWaitsForSelection() const;
    void StopRecording();
    void PauseRecording() { FPaused = true; }
    void ResumeRecording() {
        if (FPaused) FPaused = false;
    }
    void CancelCapture();
    void FinishRecording();
    void AcceptSelection();
    void TogglePause() { FPaused = !FPaused; }
    void SetPreview(bool value);
    // Keeps the frame window on screen while the application is minimised.
    void AppMinimized();
    // The colour the frame window shows now.
    TColor FrameColor() const;
    // The frame window around the capture area; null until a tick needs it, and always
    // without a QApplication.
    const TFlashingWnd* FrameWindow() const;

    // Area selection (area_selection.cpp): shows the selection window modally and, when the
    // user confirms, makes its rectangle, cut to the bounds, the fixed capture area and
    // starts a recording that waited for it. True when the user confirmed. Main thread.
    bool SelectFreeHandArea();
    bool SelectWindowArea();
    // The selection window while it is open, else null.
    TFreeHandWindow* FreeHandWindow() const;
    TSelObjWindow* SelObjWindow() const;
    // Esc, Ctrl+Enter and Pause run the key commands system-wide while a selection, a
    // preview or a recording runs (key_commands.cpp).
    bool KeyCommandsBound() const;
    // The hidden window that receives the keys; 0 until keys were first bound.
    unsigned long KeyCommandWindow() const;
    // Video compressors (compressor_list.cpp). GetVideoCompressors rebuilds the table and the list
    // of the installed compressors that accept the frame recorded now (ScreenArea at Colors)
    // and returns the list of their descriptions; a list index is a table index.
    std::vector<std::string> GetVideoCompressors();
    const std::vector<std::string>& CompressorList() const;
    int CompressorCount() const;
    // Entry Index (below CompressorCount) of the table.
    const ICINFO& CompressorTable(int index) const;
    // The list index of the compressor with FourCC; -1 when it is not listed.
    int FindCompressor(std::uint32_t fourCC) const;
    // The About box and the configuration dialog of entry Index; nothing for an index past the
    // table (a list index of -1 arrives as 255).
    void CompressorAbout(std::uint8_t Index, QWidget* ParentWindow);
    void CompressorConfigure(std::uint8_t Index, QWidget* ParentWindow);
    void CompressorDialogs(std::uint8_t Index, bool& HasAbout, bool& HasConfigure);
    // The codec of the last recording's video (0: none).
    std::uint32_t CodecHandler() const { return FCodecHandler.load(); }

    void GetScreenOrigin(int& left, int& top) const;
    void GetScreenSize(int& width, int& height) const;
    void SetAreaToScreen();
    int MonitorCount() const;
    // The rectangle areas are placed and clipped in: the desktop or the current monitor.
    TRect ScreenBounds() const;
    // FixedMoving: the area centred on the mouse pointer, inside the bounds.
    void FollowMouse();

    // One frame of Width x Height at (Left, Top), through every step of the frame pipeline,
    // at Colors. Any thread (each grabbing thread has its own X connection).
    TDibHandle GrabFrame(TGrabMode mode, TBitmap* bitmap, std::uint8_t invert, int height,
                         int width, int top, int left);

    // Shared state of a recording.
    TStopMode StopMode() const { return FStopMode.load(); }
    bool SaveSucceeded() const { return FSaveSucceeded.load(); }
    const std::string& TempFolder() const { return FTempFolder; }
    const std::string& TempVideoFileName() const { return FTempVideoFileName; }
    const std::string& TempAudioFileName() const { return FTempAudioFileName; }
    std::string TargetFileName() const;

    // Removes a file, or schedules its removal for the next start when another program
    // holds it; reports through OnDeleting; true when it is gone or scheduled. Any thread.
    bool DeleteTempFile(const std::string& fileName);
    // Where the list of files to remove at the next start is kept (the user's data folder
    // when empty).
    void SetPendingDeletionFolder(const std::string& folder) { FPendingDeletionFolder = folder; }
    // A PCM WAV file saved into the target as its sound, in place of live audio.
    void SetMergeAudioFile(const std::string& fileName) { FMergeAudioFile = fileName; }
    // The server's source the microphone's sound is recorded from, by name, without making it
    // the server's default; empty for the one recordings come from (the server's default).
    const std::string& MicrophoneSource() const { return FMicrophoneSource; }
    void SetMicrophoneSource(const std::string& name) { FMicrophoneSource = name; }
    // A second sound source recorded beside the microphone: the server's source of that name
    // (the monitor of an output records what plays); empty for none.
    const std::string& SecondAudioInput() const { return FSecondAudioInput; }
    void SetSecondAudioInput(const std::string& name) { FSecondAudioInput = name; }
    // The two sources go into the file as two sound streams instead of mixed into one.
    bool AudioTracksSeparate() const { return FAudioTracksSeparate; }
    void SetAudioTracksSeparate(bool value) { FAudioTracksSeparate = value; }
    // How the sound goes into the file: none for the kind of file's own (PCM in AVI and
    // Matroska, AAC in MP4, Opus in WebM), or Opus in Matroska. Main thread.
    std::optional<TSoundCodec> AudioCodec() const { return FAudioCodec; }
    void SetAudioCodec(std::optional<TSoundCodec> value) { FAudioCodec = value; }
    // A GIF target's pictures: at most Fps a second (1 to 50), Width pixels wide (0: the area's
    // width up to 1280; else 16 to 16384). Main thread.
    int GifFps() const { return FGifFps; }
    void SetGifFps(int value) {
        if (value >= 1 && value <= 50) FGifFps = value;
    }
    int GifWidth() const { return FGifWidth; }
    void SetGifWidth(int value) {
        if (value == 0 || (value >= 16 && value <= 16384)) FGifWidth = value;
    }
    // How long the owner means to let the next recordings run before it stops them itself
    // (0: until they are stopped); with the time limit it tells whether a GIF grows large.
    void SetPlannedSeconds(double seconds) { FPlannedSeconds = seconds > 0 ? seconds : 0; }

    // Replay (replay_commands.cpp): a recording started with ReplaySeconds above 0 keeps only
    // its last ReplaySeconds (1 to MaxReplaySeconds; 0 turns it off) and writes nothing at its
    // end; SaveReplay saves them, without stopping it, into a new file "Replay" + the time of
    // its first frame in the folder of the recording's file name, in its container.
    static constexpr int MaxReplaySeconds = 3600;
    int ReplaySeconds() const { return FReplaySeconds; }
    void SetReplaySeconds(int value);
    // The running recording keeps its last seconds for a replay.
    bool ReplayRunning() const;
    // Queues the save of the running replay's last seconds (a save under way finishes
    // first); false, with OnError told, when no replay runs or it has no frame yet. The run's
    // end waits for the saves queued.
    bool SaveReplay();
    // The system-wide key that saves the replay while one runs, as a key text ("Alt+F10",
    // the default; empty for none); a text that names no key is refused.
    const std::string& ReplayKey() const { return FReplayKey; }
    void SetReplayKey(const std::string& value);
    // The progress of a replay's save and its end: the file saved. On the saving thread.
    std::function<void(TOrvane*, int percent)> OnReplaySaving;
    std::function<void(TOrvane*, const std::string& fileName)> OnReplaySaved;

private:
    // The recording run and the preview control read the shared state below and raise the
    // recorder's events.
    friend class TRecordingRun;
    friend class TPreviewControl;

    // The screen (screen_access.cpp). A source that asks the user for the screen (the desktop's
    // portal) is asked by the first command that needs it, AskForScreen; until then the
    // application's screens stand in for its monitors.
    std::vector<TRect> Monitors() const;
    // Asks once; false while the question is still open (a command given meanwhile does
    // nothing). Main thread.
    bool AskForScreen();
    // True once the screen can be read without asking the user.
    bool ScreenAnswered() const;
    std::atomic<bool> FScreenAsked{false};
    bool FAskingForScreen = false;

    // Frame grab (grab_frame.cpp) at a colour depth: the run grabs at its own. A frame whose
    // size is not FitInto (when given) is fitted into it whole: a rotation switched on or off
    // during a run keeps the file's size.
    TDibHandle GrabFrameAt(TGrabMode mode, TBitmap* bitmap, std::uint8_t invert, const TRect& area,
                           TPixelFormat colors, TFrameSize fitInto = {});
    // The same for inputs read on this thread just before (which give the area, the inversion
    // and the depth): a frame's inputs are read once.
    TDibHandle GrabFrameWith(TGrabMode mode, TBitmap* bitmap, const TFrameInputs& inputs,
                             TFrameSize fitInto = {});
    // What a frame grabbed now on this thread is drawn with (frame_inputs.cpp; reads the
    // cursor), and whether a frame drawn with those inputs Now would be the same picture as
    // this thread's last frame: the screen unchanged in its area and nothing drawn into the
    // frame changed.
    TFrameInputs ReadFrameInputs(std::uint8_t invert, const TRect& area, TPixelFormat colors);
    bool FrameWouldRepeat(const TFrameInputs& now);
    // What the run reads of the settings when it starts.
    TRunSettings RunSettings(const std::string& fileName) const;
    // Raising events: nothing reaches the owner once the recorder is being destroyed.
    void RaiseEvent(const std::function<void(TOrvane*)>& event) {
        if (event && FActive) event(this);
    }
    void RaiseError(const std::string& text);
    void RaisePreview(TBitmap* bitmap, bool preview, bool recording);
    // Progress through OnSaving or OnDeleting; false when the owner asks to stop.
    bool RaiseProgress(const decltype(OnSaving)& event, int percent, const std::string& caption);
    bool Ask(const std::string& text);
    void Notice(const std::string& text);
    void RestoreApplication();
    void PostToMain(std::function<void()> task);
    std::uint8_t InvertFlag() const { return UseFilters().Contains(UseReverseColor) ? 1 : 0; }
    void SetElapsed(double milliseconds);
    void SetCodec(std::uint32_t handler, const std::string& name);
    void ApplyThreadPriority();
    // Main thread, when the recording thread has ended.
    void RecordThreadDone();
    // Asks the running recording to end as Mode says: the first request of a run decides (set
    // by compare-and-exchange), later ones only end the loop too. True for the first.
    bool RequestStop(TStopMode mode);
    // The mixer whose first destination is the recording one (the last such), else mixer 0.
    std::unique_ptr<TAudioMixer> ChooseMixer();

    // Settings are written by the user interface while other threads read them.
    std::string FAbout;
    std::atomic<TTypeRecord> FRecordType{CompressOnFly};
    std::atomic<int> FCurrentMonitor{1};
    std::atomic<bool> FRecordAllMonitors{false};
    std::atomic<int> FUpdateRate{250};
    std::atomic<int> FPlayBackFps{50};
    std::atomic<int> FRecordMspf{20};
    std::atomic<int> FKeyFramesEvery{300};
    std::atomic<int> FCompressionQuality{10000};
    std::atomic<TPixelFormat> FColors{pf32bit};
    std::atomic<int> FColorBits{32};
    std::atomic<TColor> FRegionColor1{clRed};
    std::atomic<TColor> FRegionColor2{clLime};
    std::atomic<int> FSelectedCompressor{-1};
    std::atomic<bool> FUseAudioRecord{false};
    std::atomic<bool> FRecordCursor{true};
    std::atomic<bool> FDrawAreaCapture{true};
    std::atomic<bool> FLineRectClear{true};
    std::atomic<bool> FMinimizeAppOnStart{true};
    std::atomic<bool> FRestoreAppOnStop{true};
    std::atomic<TThreadPriority> FVideoPriority{tpNormal};
    std::atomic<bool> FOvelayDrawing{false};
    std::atomic<bool> FEffectToOvelayDraw{false};
    TScreenArea FScreenArea;
    TFilterValues FFilterValues;
    std::atomic<std::uint16_t> FUseFilters{0};
    std::atomic<int> FAudioFormatIndex{-1};
    std::atomic<int> FAudioInputIndex{0};
    std::string FPendingDeletionFolder;
    std::string FMergeAudioFile;
    std::string FMicrophoneSource;
    std::string FSecondAudioInput;
    std::atomic<bool> FAudioTracksSeparate{false};
    std::optional<TSoundCodec> FAudioCodec;
    int FGifFps = TGifSettings{}.Fps;
    int FGifWidth = 0;
    double FPlannedSeconds = 0;
    std::atomic<int> FReplaySeconds{0};
    std::string FReplayKey = "Alt+F10";

    // State shared with the recording thread: single values, each written by one side.
    std::atomic<bool> FRecording{false};
    std::atomic<bool> FPaused{false};
    std::atomic<bool> FPreviewing{false};
    std::atomic<bool> FPreviewWhileRecording{false}; // the loop hands its frames to OnPreview
    std::atomic<TStopMode> FStopMode{smNone};
    std::atomic<bool> FSaveSucceeded{false};
    std::atomic<bool> FActive{false}; // false once destruction began: no more events
    std::atomic<int> FCapturedFrames{0};
    std::atomic<int> FDroppedFrames{0};
    std::atomic<double> FCurrentCapturedFps{0};
    std::atomic<double> FRealCapturingFps{0};
    std::atomic<std::uint32_t> FCodecHandler{0};
    std::atomic<bool> FThreadRunning{false};
    std::atomic<int> FRecordThreadId{0}; // for its priority
    std::atomic<int> FRunNumber{0};      // counts the recording threads started

    mutable std::mutex FTextLock; // guards the strings and the timer below
    std::string FElapsedTimeText;
    std::string FVideoCodecName = "MS Video Codec";
    std::string FTargetFileName;
    TCaptureTimer FCaptureTimer;
    int FElapsedHours = 0, FElapsedMinutes = 0, FElapsedSeconds = 0, FElapsedMilliseconds = 0;

    // Main thread only.
    std::unique_ptr<TCompressorCatalog> FCompressors;
    std::unique_ptr<TRecordingRun> FRun;
    // The preview tick, the frame window, the selections and the key commands.
    std::unique_ptr<TPreviewControl> FPreview;
    // Set by the constructor and never changed, so the recording thread reads them freely
    // (the folder's Prepare runs on the recording thread, one run at a time).
    int FInitialDesktopWidth = 0;
    int FInitialDesktopHeight = 0;
    std::unique_ptr<TRecordingFolder> FRecordingFolder;
    std::string FTempFolder;
    std::string FTempVideoFileName;
    std::string FTempAudioFileName;
    // Main thread only.
    TGetAudioInfo FAudioInputInfo;
    std::vector<std::string> FAudioInputList;
    std::vector<std::string> FAudioFormatList;

    // Tasks posted to the main thread check this before touching the recorder.
    std::shared_ptr<std::atomic<bool>> FAlive = std::make_shared<std::atomic<bool>>(true);
};

// The stream position of a frame taken Elapsed ms into a recording: Elapsed / FramePeriod
// rounded to the nearest whole number, halves to even.
int FramePosition(double elapsed, double framePeriodMs);

} // namespace vidmora
