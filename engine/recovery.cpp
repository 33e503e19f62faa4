#include "engine/recovery.h"

#include "audio/wave_repair.h"
#include "engine/codec_choice.h"
#include "engine/merge_audio_file.h"
#include "engine/recorded_sound.h"
#include "engine/run_description.h"
#include "engine/save_target.h"
#include "platform/avi/avi_file_settings.h"
#include "platform/avi/avi_read_stream.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>

namespace vidmora {

namespace {

// Removes the recorder's own files from Folder, then Folder when nothing else is left in it
// (files kept for the user after a failed save stay with it).
void RemoveRecordingFiles(const std::string& folder) {
    std::error_code error;
    for (const std::string& file :
         {folder + TempVideoName, KeyJournalName(folder + TempVideoName), folder + TempAudioName,
          folder + TempSecondAudioName, folder + ConvertedAudioName, folder + CombinedAudioName,
          folder + DescriptionFileName, folder + LockFileName})
        std::filesystem::remove(file, error);
    std::filesystem::remove(folder, error);
}

// A temporary WAV file of the run made whole; empty when there is none or it cannot be.
std::string RepairedWave(const std::string& file, std::string& problem) {
    std::error_code error;
    if (!std::filesystem::exists(file, error)) return "";
    return RepairWaveFile(file, problem) ? file : "";
}

// The sound streams that go with the recording, none or more; Problem says why sound is
// missing when it should be there.
std::vector<std::unique_ptr<TAviReadStream>>
OpenSound(const std::string& folder, const TRunDescription& description, std::string& problem) {
    std::vector<std::unique_ptr<TAviReadStream>> streams;
    if (!description.MergeAudioFile.empty()) {
        if (auto sound = OpenMergeAudioFile(description.MergeAudioFile, folder, problem))
            streams.push_back(std::move(sound));
        return streams;
    }
    if (!description.UseAudio) return streams;
    TRecordedSound recorded;
    recorded.First = RepairedWave(folder + TempAudioName, problem);
    if (!description.SecondAudioInput.empty())
        recorded.Second = RepairedWave(folder + TempSecondAudioName, problem);
    recorded.Separate = description.AudioTracksSeparate;
    recorded.SecondLater = std::chrono::microseconds(description.SecondAudioLaterUs);
    return OpenRecordedSound(recorded, folder, problem);
}

// The sound of a run that died is written a buffer at a time, so sound and picture end at
// different moments: the longer ends where the shorter does, the picture losing at most the
// little that a kill may lose anyway.
void EndTogether(TAviReadStream& video, TAviReadStream& sound, int msPerFrame) {
    constexpr double MostPictureCut = 2.0; // seconds
    const TAviStreamInfo& soundInfo = sound.Info();
    if (msPerFrame <= 0 || soundInfo.dwRate == 0 || soundInfo.dwScale == 0) return;
    const double blocksPerSecond = static_cast<double>(soundInfo.dwRate) / soundInfo.dwScale;
    const double videoSeconds = video.Info().dwLength * msPerFrame / 1000.0;
    const double soundSeconds = soundInfo.dwLength / blocksPerSecond;
    if (soundSeconds >= videoSeconds)
        sound.KeepFirst(std::llround(videoSeconds * blocksPerSecond));
    else if (videoSeconds - soundSeconds <= MostPictureCut)
        video.KeepFirst(std::llround(soundSeconds * 1000 / msPerFrame));
}

std::optional<TRecoveryReport> RecoverFolder(const std::string& folder,
                                             const TSaveProgress& progress) {
    const TFolderLock lock(folder);
    if (!lock.Taken()) return std::nullopt; // its recorder is alive
    const std::optional<TRunDescription> description = ReadRunDescription(folder);
    TAviResult result = AVIERR_OK;
    std::unique_ptr<TAviReadStream> video =
        description ? TAviReadStream::OpenRecovered(folder + TempVideoName, result) : nullptr;
    if (!video || video->Info().dwLength == 0) {
        RemoveRecordingFiles(folder);
        return std::nullopt;
    }

    TRecoveryReport report{folder, "", ""};
    const std::string folderProblem = TargetFolderProblem(description->TargetFileName);
    if (!folderProblem.empty()) {
        report.Problem = "Not exist file path.\n" + folderProblem;
        return report;
    }
    std::string soundProblem;
    const std::vector<std::unique_ptr<TAviReadStream>> sound =
        OpenSound(folder, *description, soundProblem);
    std::vector<TAviReadStream*> streams{video.get()};
    for (const std::unique_ptr<TAviReadStream>& stream : sound) {
        streams.push_back(stream.get());
        if (description->MergeAudioFile.empty())
            EndTogether(*video, *stream, description->MsPerFrame);
    }
    const TAviCompressOptions compressAfter = RunCompressOptions(
        description->CodecHandler, description->KeyFramesEvery, description->Quality, 0);
    std::vector<const TAviCompressOptions*> options(streams.size(), nullptr);
    if (description->RecordType == CompressAfterRecord) options[0] = &compressAfter;

    // What a save that died left under the target's name for its partial file goes first.
    std::error_code error;
    std::filesystem::remove(PartialFileName(description->TargetFileName), error);
    const std::string target = FreeFileName(description->TargetFileName, "recovered");
    std::string reason;
    result = SaveWhole(target, progress, streams, options, reason);
    if (result != AVIERR_OK) {
        report.Problem = AviErrorText(result, target, reason);
        return report;
    }
    report.SavedFile = target;
    if (!soundProblem.empty()) report.Problem = "The sound could not be recovered: " + soundProblem;
    video.reset();
    RemoveRecordingFiles(folder);
    return report;
}

} // namespace

std::vector<TRecoveryReport> RecoverRecordings(const TSaveProgress& progress,
                                               const std::string& root) {
    std::vector<std::string> folders;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(root, error)) {
        const std::string name = entry.path().filename().string();
        // Hidden folders are being made by a recorder; links are not the recorders' own.
        if (name.empty() || name[0] == '.' || entry.is_symlink(error) || !entry.is_directory(error))
            continue;
        folders.push_back(entry.path().string() + "/");
    }
    std::sort(folders.begin(), folders.end());
    std::vector<TRecoveryReport> reports;
    for (const std::string& folder : folders)
        if (std::optional<TRecoveryReport> report = RecoverFolder(folder, progress))
            reports.push_back(*report);
    return reports;
}

std::string RecoveryMessage(const TRecoveryReport& report) {
    if (report.SavedFile.empty())
        return "A recording that ended unexpectedly could not be saved; it is kept in " +
               report.Folder + "\n" + report.Problem;
    return "A recording that ended unexpectedly was saved as " + report.SavedFile +
           (report.Problem.empty() ? "" : "\n" + report.Problem);
}

} // namespace vidmora
