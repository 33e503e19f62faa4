// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/replay_recovery.h"

#include "engine/recording_folder.h"
#include "engine/replay_save.h"

#include <cmath>
#include <filesystem>

namespace vidmora {

std::optional<TRecoveryReport> RecoverReplay(const std::string& folder,
                                             const TRunDescription& description,
                                             const TSaveProgress& progress) {
    TReplaySave save;
    save.Pieces = FindReplayPieces(folder);
    // None makes RecoverRun clear the folder, as it does after a successful save.
    if (save.Pieces.empty()) return std::nullopt;
    save.FramePeriodMs = description.FramePeriodMs;
    // Thirty seconds at 40 ms a frame are 750 positions.
    save.KeepPositions =
        std::llround(description.ReplaySeconds * 1000.0 / description.FramePeriodMs);
    std::error_code error;
    // With a merged audio file, or without recorded audio, the sound stays unset and only the
    // picture is handed on.
    if (description.UseAudio && description.MergeAudioFile.empty()) {
        if (std::filesystem::exists(folder + TempAudioName, error))
            save.Sound.First = folder + TempAudioName;
        if (!description.SecondAudioInput.empty() &&
            std::filesystem::exists(folder + TempSecondAudioName, error))
            save.Sound.Second = folder + TempSecondAudioName;
        save.Sound.Separate = description.AudioTracksSeparate;
        save.Sound.SecondLater = std::chrono::microseconds(description.SecondAudioLaterUs);
        save.SoundLead = std::chrono::microseconds(description.ReplaySoundLeadUs);
    }
    save.Folder = folder;
    const std::filesystem::path target(description.TargetFileName);
    // parent_path drops the slash that the folder names here end with, so it is put back:
    // "/v/a.avi" gives "/v/" and ".avi".
    save.StorageFolder = target.parent_path().string() + "/";
    save.Extension = target.extension().string();
    save.RunStart =
        QDateTime::fromString(QString::fromStdString(description.Started), Qt::ISODateWithMs);
    save.RecordType = description.RecordType;
    save.CodecHandler = description.CodecHandler;
    save.KeyFramesEvery = description.KeyFramesEvery;
    save.Quality = description.Quality;
    save.TargetOptions = {description.SoundCodec, {description.GifFps, description.GifWidth}};

    const TReplaySaved saved = SaveReplay(save, progress);
    // Only this problem counts as nothing to keep; other failures are reported below with no saved
    // file, and the folder stays.
    if (saved.FileName.empty() && saved.Problem == NoReplayYet) return std::nullopt;
    // After a failed save the pieces stay for another try. RemoveRecordingFiles does not list
    // them, so a piece left here after a good save would keep the folder from being removed.
    if (!saved.FileName.empty())
        for (const TReplayPiece& piece : save.Pieces)
            RemoveReplayPiece(piece);
    return TRecoveryReport{folder, saved.FileName, saved.Problem};
}

} // namespace vidmora
