// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/orvane.h"
#include "engine/recording_folder.h"
#include "engine/recording_run.h"
#include "engine/replay_ring.h"
#include "engine/replay_saver.h"
#include "engine/run_description.h"
#include "engine/run_sound_source.h"

#include <filesystem>

namespace vidmora {

// Joins a recording run to its replay: a saver that reports to the recorder, and a ring that takes
// the run's video stream. OpenReplayRing needs the saver made before it, since it hands over the
// ring and a snapshot of the settings without checking for one. The sound's lead follows later,
// once the sound has started. A save request then passes only the count of positions taken so far.
void TRecordingRun::MakeReplaySaver() {
    TOrvane& recorder = FRecorder;
    FReplaySaver = std::make_unique<TReplaySaver>(
        [&recorder](int percent) {
            if (recorder.OnReplaySaving && recorder.FActive)
                recorder.OnReplaySaving(&recorder, percent);
        },
        [&recorder](const TReplaySaved& saved) {
            if (!saved.Problem.empty()) recorder.RaiseError(saved.Problem);
            if (!saved.FileName.empty() && recorder.OnReplaySaved && recorder.FActive)
                recorder.OnReplaySaved(&recorder, saved.FileName);
        });
}

// Does its work once, at the first call that finds the sound started; earlier calls return and
// leave it for the next. The lead is positive when the sound began first: sound at 10.000 s and
// picture at 10.150 s give 150000 microseconds.
void TRecordingRun::NoteReplaySoundLead() {
    if (!FReplaySaver || FSoundLeadNoted || !FSound) return;
    const auto started = FSound->StartedAt();
    if (!started) return;
    const auto lead =
        std::chrono::duration_cast<std::chrono::microseconds>(FPictureStart - *started);
    FReplaySaver->SetSoundLead(lead);
    FSoundLeadNoted = true;
    // A recovery cuts the sound as the saves do.
    FDescription.ReplaySoundLeadUs = lead.count();
    WriteRunDescription(FRecorder.FTempFolder, FDescription);
}

bool TRecordingRun::RequestReplaySave() {
    return FReplaySaver && FReplaySaver->Request(FPositionsTaken);
}

TAviStream* TRecordingRun::OpenReplayRing(const TAviStreamInfo& info) {
    const std::string& folder = FRecorder.FTempFolder;
    TReplaySave save;
    save.KeepPositions = ReplayPositions(FSettings);
    save.FramePeriodMs = FSettings.FramePeriodMs();
    std::vector<std::string> soundFiles;
    // With a merged audio file both sound names stay empty, so the saves carry video alone and the
    // ring has no sound file to punch.
    if (FSettings.UseAudio && FSettings.MergeAudioFile.empty()) {
        save.Sound.First = FRecorder.FTempAudioFileName;
        if (!FSettings.SecondAudioInput.empty()) save.Sound.Second = folder + TempSecondAudioName;
        save.Sound.Separate = FSettings.AudioTracksSeparate;
        save.SoundStillWritten = true;
        for (const std::string& file : {save.Sound.First, save.Sound.Second})
            if (!file.empty()) soundFiles.push_back(file);
    }
    save.Folder = folder;
    const std::filesystem::path target(FSettings.TargetFileName);
    save.StorageFolder = target.parent_path().string() + "/";
    save.Extension = target.extension().string();
    save.RunStart = QDateTime::currentDateTime();
    save.RecordType = FSettings.RecordType;
    save.CodecHandler = FCodecHandler;
    save.KeyFramesEvery = FSettings.KeyFramesEvery;
    save.Quality = FSettings.Quality;
    save.TargetOptions = {FSettings.SoundCodec, FSettings.Gif};
    // A piece from each key frame to the next.
    FReplayRing = std::make_shared<TReplayRing>(folder, info, save.KeepPositions,
                                                ReplayKeyFramesEvery(FSettings),
                                                std::move(soundFiles), save.FramePeriodMs);
    // The saver shares the ring with the run, so the plain pointer returned below stays good while
    // either of them holds it.
    FReplaySaver->SetRing(FReplayRing, std::move(save));
    return FReplayRing.get();
}

TAviResult TRecordingRun::CloseReplayRing() {
    return FReplayRing ? FReplayRing->Close() : AVIERR_OK;
}

} // namespace vidmora
