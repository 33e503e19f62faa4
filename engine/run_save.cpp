// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/codec_choice.h"
#include "engine/merge_audio_file.h"
#include "engine/orvane.h"
#include "engine/recorded_sound.h"
#include "engine/recording_folder.h"
#include "engine/recording_run.h"
#include "engine/run_sound_source.h"
#include "engine/save_target.h"
#include "platform/avi/avi_file_settings.h"
#include "platform/avi/avi_read_stream.h"
#include "platform/avi/avi_save.h"
#include "platform/avi/compressed_stream.h"
#include "platform/avi/media_container.h"

#include <QDateTime>
#include <filesystem>

namespace vidmora {

// Null has two meanings here: a missing file is passed over silently, since a run may have
// recorded no video, while a file that exists but does not open is told to the user first.
std::unique_ptr<TAviReadStream> TRecordingRun::OpenFileStream(const std::string& fileName) {
    std::error_code missing;
    if (!std::filesystem::exists(fileName, missing)) return nullptr;
    TAviResult result = AVIERR_OK;
    std::unique_ptr<TAviReadStream> stream = TAviReadStream::Open(fileName, result);
    if (!stream) FRecorder.RaiseError(OpenErrorText(result));
    return stream;
}

bool TRecordingRun::SaveRecording(const std::string& target, TSaveKind kind) {
    const bool kept = kind == TSaveKind::Kept;
    const std::string caption = kept ? "Saving Video..." : "Moving to the trash...";
    const auto progress = [this, &caption](int percent) {
        return FRecorder.RaiseProgress(FRecorder.OnSaving, percent, caption) ? 0 : -1;
    };
    const TExistingTarget existing = kept ? TExistingTarget::Replace : TExistingTarget::Keep;

    TRecordedSound recorded;
    if (FSettings.UseAudio && FSettings.MergeAudioFile.empty()) {
        if (FSound && FSound->Recorded()) recorded.First = FSound->FileName();
        if (FSecondSound && FSecondSound->Recorded()) recorded.Second = FSecondSound->FileName();
        recorded.Separate = FSettings.AudioTracksSeparate;
        recorded.SecondLater = FSecondSoundLater.value_or(std::chrono::microseconds(0));
    }
    // The picture alone, as recorded, into an AVI file: the recorded file is what a copy would
    // make, so where it is on the target's file system it becomes the target itself.
    const bool pictureAlone = FSettings.MergeAudioFile.empty() && recorded.First.empty() &&
                              recorded.Second.empty() &&
                              FSettings.RecordType != CompressAfterRecord;
    if (pictureAlone && ContainerOfFile(target) == TContainer::Avi &&
        MoveWhole(FRecorder.FTempVideoFileName, target, existing)) {
        progress(100); // done at once: there is nothing left to stop
        return true;
    }

    std::unique_ptr<TAviReadStream> video = OpenFileStream(FRecorder.FTempVideoFileName);
    std::vector<std::unique_ptr<TAviReadStream>> sound;
    std::string problem;
    if (!FSettings.MergeAudioFile.empty())
        sound.push_back(
            OpenMergeAudioFile(FSettings.MergeAudioFile, FRecorder.FTempFolder, problem));
    else if (FSettings.UseAudio)
        sound = OpenRecordedSound(recorded, FRecorder.FTempFolder, problem);
    if (!problem.empty()) FRecorder.RaiseError(problem);
    std::vector<TAviReadStream*> streams;
    if (video) streams.push_back(video.get());
    for (const std::unique_ptr<TAviReadStream>& stream : sound)
        if (stream) streams.push_back(stream.get());
    if (streams.empty()) return false;

    // The video is copied as recorded unless it is compressed after recording.
    // A save waits for no frame, so the codec may hold frames for its threads as it likes.
    const TAviCompressOptions compressAfter =
        RunCompressOptions(FCodecHandler, FSettings.KeyFramesEvery, FSettings.Quality, 0);
    std::vector<const TAviCompressOptions*> options(streams.size(), nullptr);
    if (video && FSettings.RecordType == CompressAfterRecord) options[0] = &compressAfter;

    std::string reason;
    const TAviResult result = SaveWhole(target, progress, streams, options, reason, existing,
                                        TTargetOptions{FSettings.SoundCodec, FSettings.Gif});
    if (result == AVIERR_OK) return true;
    FRecorder.RaiseError(AviErrorText(result, target, reason));
    return false;
}

void TRecordingRun::KeepUnsavedRecording() {
    // The target was not written whole: the recorded files stay, under names the next
    // recording does not reuse, and the user is told where.
    const std::string stamp = QDateTime::currentDateTime()
                                  .toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss-zzz"))
                                  .toStdString();
    // Collects the new names for the message, joined by " and " when more than one file was kept.
    std::string kept;
    for (const auto& [from, extension] :
         {std::pair{FRecorder.FTempVideoFileName, ".avi"},
          std::pair{FRecorder.FTempAudioFileName, ".wav"},
          std::pair{FRecorder.FTempFolder + TempSecondAudioName, "-2.wav"}}) {
        // A file that cannot be renamed keeps its old name and is left out of the message.
        std::error_code error;
        if (!std::filesystem::exists(from, error)) continue;
        const std::string to = FRecorder.FTempFolder + "Unsaved-" + stamp + extension;
        std::filesystem::rename(from, to, error);
        if (!error) kept += (kept.empty() ? "" : " and ") + to;
    }
    // A video that could not be finished keeps its key frames' journal beside it.
    std::error_code error;
    // The journal's name is derived from the video's, so it has to follow the rename to be found
    // again. Usually there is none, and the error is ignored.
    const std::string video = FRecorder.FTempFolder + "Unsaved-" + stamp + ".avi";
    std::filesystem::rename(KeyJournalName(FRecorder.FTempVideoFileName), KeyJournalName(video),
                            error);
    if (!kept.empty()) FRecorder.RaiseError("The recording was not saved; it is kept in " + kept);
}

} // namespace vidmora
