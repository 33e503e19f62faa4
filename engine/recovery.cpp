// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/recovery.h"

#include "audio/wave_repair.h"
#include "engine/codec_choice.h"
#include "engine/file_names.h"
#include "engine/merge_audio_file.h"
#include "engine/recorded_sound.h"
#include "engine/replay_recovery.h"
#include "engine/run_description.h"
#include "engine/save_target.h"
#include "platform/avi/avi_file_settings.h"
#include "platform/avi/avi_read_stream.h"
#include "platform/core/diagnostic_log.h"
#include "platform/core/paths.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <sys/stat.h>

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
// little that a kill may lose anyway, and never its first frame. Both are measured as the
// file plays them: the picture by its stream's rate.
void EndTogether(TAviReadStream& video, TAviReadStream& sound) {
    constexpr double MostPictureCut = 2.0; // seconds
    const TAviStreamInfo& videoInfo = video.Info();
    const TAviStreamInfo& soundInfo = sound.Info();
    // No sound on disk has no length to match: it goes into no stream.
    if (videoInfo.dwRate == 0 || videoInfo.dwScale == 0 || soundInfo.dwRate == 0 ||
        soundInfo.dwScale == 0 || soundInfo.dwLength == 0)
        return;
    const double framesPerSecond = static_cast<double>(videoInfo.dwRate) / videoInfo.dwScale;
    const double blocksPerSecond = static_cast<double>(soundInfo.dwRate) / soundInfo.dwScale;
    const double videoSeconds = videoInfo.dwLength / framesPerSecond;
    const double soundSeconds = soundInfo.dwLength / blocksPerSecond;
    if (soundSeconds >= videoSeconds)
        sound.KeepFirst(std::llround(videoSeconds * blocksPerSecond));
    else if (videoSeconds - soundSeconds <= MostPictureCut)
        // The frame in which the sound ends stays whole.
        video.KeepFirst(std::max<std::int64_t>(
            1, static_cast<std::int64_t>(std::ceil(soundSeconds * framesPerSecond - 1e-9))));
}

// The picture a kill left in File; none when it has no frame (a whole file may have none).
std::unique_ptr<TAviReadStream> OpenPicture(const std::string& file, TAviResult& result) {
    std::unique_ptr<TAviReadStream> video = TAviReadStream::OpenRecovered(file, result);
    if (video && video->Info().dwLength > 0) return video;
    if (video) result = AVIERR_NODATA;
    return nullptr;
}

// The time in a name made by the recorder ("Marrowby_2027-01-05-02-43-40-123_...",
// "Unsaved-2027-01-05-02-43-40-123.avi"), or the file's modification time when it has none.
QDateTime TimeOfName(const std::string& name, const std::string& prefix, const std::string& file) {
    const QDateTime stamp =
        QDateTime::fromString(QString::fromStdString(name.substr(0, prefix.size() + 23))
                                  .mid(static_cast<int>(prefix.size())),
                              QStringLiteral("yyyy-MM-dd-hh-mm-ss-zzz"));
    return stamp.isValid() ? stamp : QFileInfo(QString::fromStdString(file)).lastModified();
}

// What the recovery saves: the picture and its sound, into Target.
struct TLeftRecording {
    std::string Folder;
    std::string Video;
    TRecordedSound Sound;
    std::string Target;
    TTypeRecord RecordType = CompressOnFly;
    TAviCompressOptions CompressAfter;
    TTargetOptions TargetOptions;
};

// Saves Recording into a free name at its target; the report says how it went.
TRecoveryReport SaveLeftRecording(std::unique_ptr<TAviReadStream> video,
                                  const TLeftRecording& recording,
                                  std::vector<std::unique_ptr<TAviReadStream>> sound,
                                  std::string soundProblem, const TSaveProgress& progress) {
    TRecoveryReport report{recording.Folder, "", ""};
    std::vector<TAviReadStream*> streams{video.get()};
    for (const std::unique_ptr<TAviReadStream>& stream : sound) {
        EndTogether(*video, *stream);
        if (stream->Info().dwLength > 0) streams.push_back(stream.get());
    }
    std::vector<const TAviCompressOptions*> options(streams.size(), nullptr);
    if (recording.RecordType == CompressAfterRecord) options[0] = &recording.CompressAfter;

    const std::string target = FreeFileName(recording.Target, "recovered");
    std::string reason;
    const TAviResult result = SaveWhole(target, progress, streams, options, reason,
                                        TExistingTarget::Replace, recording.TargetOptions);
    if (result != AVIERR_OK) {
        report.Problem = AviErrorText(result, target, reason);
        return report;
    }
    report.SavedFile = target;
    if (!soundProblem.empty()) report.Problem = "The sound could not be recovered: " + soundProblem;
    return report;
}

// The files a run kept when its save failed ("Unsaved-<time>.avi", its journal and its sound),
// saved into Folder as one recording; each is removed once it is saved.
void RecoverKeptFiles(const std::string& folder, const std::string& saveFolder,
                      const TSaveProgress& progress, std::vector<TRecoveryReport>& reports) {
    const std::string prefix = "Unsaved-";
    std::vector<std::string> videos;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix) && name.ends_with(".avi") && entry.is_regular_file(error))
            videos.push_back(name);
    }
    std::sort(videos.begin(), videos.end());
    for (const std::string& name : videos) {
        const std::string stem = folder + name.substr(0, name.size() - 4);
        TLeftRecording recording;
        recording.Folder = folder;
        recording.Video = folder + name;
        TAviResult result = AVIERR_OK;
        std::unique_ptr<TAviReadStream> video = OpenPicture(recording.Video, result);
        if (!video) {
            reports.push_back({folder, "",
                               "The kept recording " + recording.Video +
                                   " holds no picture that can be read: " + OpenErrorText(result)});
            continue;
        }
        std::string soundProblem;
        recording.Sound.First = RepairedWave(stem + ".wav", soundProblem);
        recording.Sound.Second = RepairedWave(stem + "-2.wav", soundProblem);
        recording.Target = CaptureFileName(saveFolder, TimeOfName(name, prefix, recording.Video));
        std::vector<std::unique_ptr<TAviReadStream>> sound;
        if (!recording.Sound.First.empty() || !recording.Sound.Second.empty())
            sound = OpenRecordedSound(recording.Sound, folder, soundProblem);
        TRecoveryReport report = SaveLeftRecording(std::move(video), recording, std::move(sound),
                                                   soundProblem, progress);
        if (!report.SavedFile.empty())
            for (const std::string& file :
                 {recording.Video, KeyJournalName(recording.Video), stem + ".wav", stem + "-2.wav"})
                std::filesystem::remove(file, error);
        reports.push_back(std::move(report));
    }
}

// The first of the recorder's files in Folder that is not what the recorder made there (a
// link, a pipe, a device, a folder, a description far too large), and what it is instead;
// empty when there is none. Such a folder is left as it is.
std::string ForeignFile(const std::string& folder) {
    for (const std::string& name :
         {std::string(TempVideoName), KeyJournalName(TempVideoName), std::string(TempAudioName),
          std::string(TempSecondAudioName), std::string(ConvertedAudioName),
          std::string(CombinedAudioName), std::string(DescriptionFileName)}) {
        struct stat status {};
        if (::lstat((folder + name).c_str(), &status) != 0) continue;
        if (S_ISLNK(status.st_mode)) return folder + name + ": it is a link";
        if (!S_ISREG(status.st_mode)) return folder + name + ": it is not a regular file";
        if (name == DescriptionFileName && status.st_size > MostDescriptionBytes)
            return folder + name + ": it is larger than " + std::to_string(MostDescriptionBytes) +
                   " bytes";
    }
    return "";
}

// The recording a recorder that died left in Folder: saved at the target its description
// names; with a description that cannot be read, into SaveFolder under the folder's time.
std::optional<TRecoveryReport> RecoverRun(const std::string& folder, const std::string& saveFolder,
                                          const TSaveProgress& progress) {
    const std::optional<TRunDescription> description = ReadRunDescription(folder);
    if (description && description->ReplaySeconds > 0) {
        // A replay's kept seconds: the folder goes once they are saved or when there are none.
        std::optional<TRecoveryReport> report = RecoverReplay(folder, *description, progress);
        if (!report || !report->SavedFile.empty()) RemoveRecordingFiles(folder);
        return report;
    }
    std::error_code error;
    const bool described = std::filesystem::exists(folder + DescriptionFileName, error);
    TAviResult result = AVIERR_OK;
    std::unique_ptr<TAviReadStream> video = OpenPicture(folder + TempVideoName, result);
    if (!video && description) {
        RemoveUnwrittenClaim(description->TargetFileName);
        RemoveRecordingFiles(folder);
        return TRecoveryReport{
            folder, "", "It ended before its first frame: there was nothing to save.", false};
    }
    if (!video) {
        const bool holdsSound = std::filesystem::exists(folder + TempAudioName, error) ||
                                std::filesystem::exists(folder + TempSecondAudioName, error);
        if (!described && !holdsSound) {
            RemoveRecordingFiles(folder); // nothing of a recording is in it
            return std::nullopt;
        }
        // What cannot be read is the user's to look at, not the recovery's to throw away.
        return TRecoveryReport{folder, "",
                               "Its description cannot be read and it holds no picture to save."};
    }

    TLeftRecording recording;
    recording.Folder = folder;
    recording.Video = folder + TempVideoName;
    std::string soundProblem;
    std::vector<std::unique_ptr<TAviReadStream>> sound;
    if (description) {
        const std::string folderProblem = TargetFolderProblem(description->TargetFileName);
        if (!folderProblem.empty())
            return TRecoveryReport{folder, "", "Not exist file path.\n" + folderProblem};
        recording.Target = description->TargetFileName;
        // The empty file that claimed the name for the run is no recording of anyone's.
        RemoveUnwrittenClaim(recording.Target);
        recording.RecordType = description->RecordType;
        recording.TargetOptions = {description->SoundCodec,
                                   {description->GifFps, description->GifWidth}};
        recording.CompressAfter = RunCompressOptions(
            description->CodecHandler, description->KeyFramesEvery, description->Quality, 0);
        sound = OpenSound(folder, *description, soundProblem);
    } else {
        // Without a description the sound files in the folder are the run's sound.
        recording.Sound.First = RepairedWave(folder + TempAudioName, soundProblem);
        recording.Sound.Second = RepairedWave(folder + TempSecondAudioName, soundProblem);
        if (!recording.Sound.First.empty() || !recording.Sound.Second.empty())
            sound = OpenRecordedSound(recording.Sound, folder, soundProblem);
        const std::string name = std::filesystem::path(folder).parent_path().filename().string();
        recording.Target =
            CaptureFileName(saveFolder, TimeOfName(name, "Marrowby_", recording.Video));
    }
    TRecoveryReport report =
        SaveLeftRecording(std::move(video), recording, std::move(sound), soundProblem, progress);
    if (!report.SavedFile.empty()) RemoveRecordingFiles(folder);
    if (!description && !report.SavedFile.empty())
        report.Problem = "Its description could not be read, so it went into the videos folder." +
                         (report.Problem.empty() ? "" : "\n" + report.Problem);
    return report;
}

void RecoverFolder(const std::string& folder, const std::string& saveFolder,
                   const TSaveProgress& progress, std::vector<TRecoveryReport>& reports) {
    const TFolderLock lock(folder);
    if (!lock.Problem().empty()) {
        reports.push_back({folder, "", lock.Problem()});
        return;
    }
    if (!lock.Taken()) return; // its recorder is alive
    // Files that are not what a recorder writes are not read at all.
    if (const std::string foreign = ForeignFile(folder); !foreign.empty()) {
        reports.push_back({folder, "", foreign});
        return;
    }
    if (std::optional<TRecoveryReport> report = RecoverRun(folder, saveFolder, progress))
        reports.push_back(std::move(*report));
    RecoverKeptFiles(folder, saveFolder, progress, reports);
    // The folder goes once nothing but its lock is left in it.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().filename() != LockFileName) return;
    if (!error) RemoveRecordingFiles(folder);
}

} // namespace

std::vector<TRecoveryReport> RecoverRecordings(const TSaveProgress& progress,
                                               const std::string& root,
                                               const std::string& looseFolder) {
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
    if (folders.empty()) return reports;
    const std::string saveFolder = looseFolder.empty() ? DefaultStorageFolder() : looseFolder;
    for (const std::string& folder : folders)
        RecoverFolder(folder, saveFolder, progress, reports);
    for (const TRecoveryReport& report : reports)
        LogDiagnostic("recovery: " + RecoveryMessage(report));
    return reports;
}

std::string RecoveryMessage(const TRecoveryReport& report) {
    if (report.SavedFile.empty() && !report.Kept)
        return "A recording that ended unexpectedly was not saved. " + report.Problem;
    if (report.SavedFile.empty())
        return "A recording that ended unexpectedly could not be saved; it is kept in " +
               report.Folder + "\n" + report.Problem;
    return "A recording that ended unexpectedly was saved as " + report.SavedFile +
           (report.Problem.empty() ? "" : "\n" + report.Problem);
}

} // namespace vidmora
