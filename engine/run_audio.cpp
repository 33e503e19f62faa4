// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/orvane.h"
#include "engine/recording_folder.h"
#include "engine/recording_run.h"
#include "engine/replay_saver.h"
#include "engine/run_description.h"
#include "engine/run_sound_source.h"

#include <cstdio>

namespace vidmora {

namespace {

// "0:04", "12:30", "1:02:03".
std::string RecordingTimeText(std::uint32_t ms) {
    const TElapsedParts parts = SplitMilliseconds(ms);
    char text[32];
    // Minutes get a leading zero only behind an hour: 1 h 2 min 3 s gives "1:02:03", while 4 s
    // gives "0:04".
    if (parts.Hours > 0)
        std::snprintf(text, sizeof text, "%d:%02d:%02d", parts.Hours, parts.Minutes, parts.Seconds);
    else
        std::snprintf(text, sizeof text, "%d:%02d", parts.Minutes, parts.Seconds);
    return text;
}

std::string Quoted(const std::string& name) {
    return "\"" + name + "\"";
}

} // namespace

bool TRecordingRun::StartAudio() {
    // A source left from before must not be asked about this run, and the offset must be empty
    // again because NoteSecondSoundStart measures nothing while it holds a value.
    FSound.reset();
    FSecondSound.reset();
    FSecondSoundLater.reset();
    // Both sources stay null here, which is why the other methods test each pointer before using
    // it.
    if (!FSettings.UseAudio) return true;
    const std::string secondFile = FRecorder.FTempFolder + TempSecondAudioName;
    const bool secondSource = !FSettings.SecondAudioInput.empty();
    // This is the one step that makes the method return false. A source that fails to start
    // further down is told to the user, and the run goes on.
    if (!FRecorder.DeleteTempFile(FRecorder.FTempAudioFileName) ||
        (secondSource && !FRecorder.DeleteTempFile(secondFile))) {
        FRecorder.RaiseError("Can not delete audio temp file.");
        return false;
    }
    // Index -1 gives nonePCM, which no device opens.
    const auto format =
        static_cast<TPCMFormat>((static_cast<unsigned>(FSettings.AudioFormatIndex) + 1) & 0xFF);
    // The second source first: the microphone starts just before the picture, as without it,
    // however long the second takes to open (or to fail).
    if (secondSource) {
        // In the same format, so that the save can mix the two.
        FSecondSound = std::make_unique<TRunSoundSource>(FSettings.SecondAudioInput, secondFile);
        // After a failed start the object stays, but its Recorded() is false: it gives no start
        // time, never counts as quiet, and SaveRecording leaves its file out.
        if (const std::string problem = FSecondSound->Start(format); !problem.empty()) {
            FRecorder.RaiseError("The sound source " + Quoted(FSettings.SecondAudioInput) +
                                 " cannot be recorded: " + problem +
                                 " The recording goes on without it.");
            // Nothing for a recovery to find.
            FRecorder.DeleteTempFile(secondFile);
        }
    }
    FSound =
        std::make_unique<TRunSoundSource>(FSettings.MicrophoneSource, FRecorder.FTempAudioFileName);
    // Without a device the recording goes on without sound, and says so once.
    if (const std::string problem = FSound->Start(format); !problem.empty())
        FRecorder.RaiseError(problem);
    return true;
}

// A source that is not recording answers with an empty text, so it raises nothing here. A failure
// of the first does not keep the second from being paused or resumed.
void TRecordingRun::SetAudioPaused(bool paused) {
    for (TRunSoundSource* source : {FSound.get(), FSecondSound.get()})
        if (source)
            if (const std::string problem = source->SetPaused(paused); !problem.empty())
                FRecorder.RaiseError(problem);
}

// Fit to be called again and again: NewlyQuietSince gives its time once per source, so each
// message is raised once.
void TRecordingRun::WatchSoundSource() {
    NoteSecondSoundStart();
    NoteReplaySoundLead();
    if (const std::optional<std::uint32_t> quietSince =
            FSecondSound ? FSecondSound->NewlyQuietSince() : std::nullopt)
        FRecorder.RaiseError("The sound source " + Quoted(FSettings.SecondAudioInput) +
                             " stopped at " + RecordingTimeText(*quietSince) +
                             "; the recording goes on without it.");
    // Quiet() leaves the told-once mark alone. When both sources have stopped by the same call,
    // the second is reported first and the microphone's message then says that no sound is left.
    const bool secondSounds = FSecondSound && FSecondSound->Recorded() && !FSecondSound->Quiet();
    if (const std::optional<std::uint32_t> quietSince =
            FSound ? FSound->NewlyQuietSince() : std::nullopt)
        FRecorder.RaiseError("The sound source stopped at " + RecordingTimeText(*quietSince) +
                             (secondSounds ? "; the recording goes on with the sound of " +
                                                 Quoted(FSettings.SecondAudioInput) + "."
                                           : "; the recording goes on without sound."));
}

void TRecordingRun::NoteSecondSoundStart() {
    // Measured once, when both devices have begun. If either never records, the offset stays unset
    // and SaveRecording takes it as 0.
    if (FSecondSoundLater || !FSound || !FSecondSound) return;
    const auto first = FSound->StartedAt(), second = FSecondSound->StartedAt();
    if (!first || !second) return;
    // Negative when the second began first: a microphone starting 120 ms after it gives -120000.
    FSecondSoundLater = std::chrono::duration_cast<std::chrono::microseconds>(*second - *first);
    if (FReplaySaver) FReplaySaver->SetSecondSoundLater(*FSecondSoundLater);
    // A recovery sets the two in time as the save does.
    FDescription.SecondAudioLaterUs = FSecondSoundLater->count();
    // The file is replaced as a whole, so FDescription must still hold every other field of the
    // run.
    WriteRunDescription(FRecorder.FTempFolder, FDescription);
}

void TRecordingRun::StopAudio() {
    // Last chance to measure: Stop frees the recorder, and StartedAt gives nothing after that.
    NoteSecondSoundStart();
    if (FSound)
        for (const std::string& problem : FSound->Stop())
            FRecorder.RaiseError(problem);
    if (FSecondSound)
        for (const std::string& problem : FSecondSound->Stop())
            FRecorder.RaiseError("The sound source " + Quoted(FSettings.SecondAudioInput) + ": " +
                                 problem);
}

bool TRecordingRun::SoundWriteFailed() {
    // Once a failed write has been told, each later call answers true without raising it again.
    if (FSoundWriteTold) return true;
    // The microphone is asked first, and the first failure found ends the loop, so a single
    // message is raised even if both files failed.
    for (const TRunSoundSource* source : {FSound.get(), FSecondSound.get()}) {
        const std::error_code reason = source ? source->WriteError() : std::error_code();
        if (!reason) continue;
        FSoundWriteTold = true;
        FDiskFailed = true;
        FRecorder.RaiseError("Error on write data to the sound file.\n" + FRecorder.FTempFolder +
                             ": " + reason.message());
        return true;
    }
    return false;
}

} // namespace vidmora
