// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/run_description.h"

#include "audio/wave_format.h"
#include "engine/recording_folder.h"
#include "engine/run_settings.h"
#include "platform/core/safe_files.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace vidmora {

namespace {

// File names are bytes, not always UTF-8: they are kept exactly, in base64.
QString NameBytes(const std::string& name) {
    // Base64 text is plain ASCII, so it passes through JSON unchanged: the single byte 0xFF, which
    // is not valid UTF-8, is stored as "/w==".
    return QString::fromLatin1(QByteArray::fromStdString(name).toBase64());
}
// A missing value, or one that is not a string, comes out as an empty name.
std::string NameFromBytes(const QJsonValue& value) {
    return QByteArray::fromBase64(value.toString().toLatin1()).toStdString();
}

} // namespace

// The two sound offsets keep their 0 here, since no device has started yet; NoteSecondSoundStart
// fills in the second source's and writes the description again.
TRunDescription DescribeRun(const TRunSettings& settings, std::uint32_t codecHandler) {
    TRunDescription description;
    description.TargetFileName = settings.TargetFileName;
    description.Started = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toStdString();
    description.RecordType = settings.RecordType;
    description.CodecHandler = codecHandler;
    description.CompressorName = settings.CompressorName;
    description.KeyFramesEvery = settings.KeyFramesEvery;
    description.Quality = settings.Quality;
    description.MsPerFrame = settings.MsPerFrame;
    description.UseAudio = settings.UseAudio;
    description.AudioFormatIndex = settings.AudioFormatIndex;
    if (settings.UseAudio) {
        // Zeroed first, so that a channel count still at 0 means there is no format to describe.
        // The index becomes a format exactly as in StartAudio, and the two must stay alike: -1
        // wraps to 0.
        WAVEFORMATEX format{};
        MakeStandardPCMFormat(
            format,
            static_cast<TPCMFormat>((static_cast<unsigned>(settings.AudioFormatIndex) + 1) & 0xFF));
        if (format.nChannels != 0) description.AudioFormat = DescribeWaveFormat(format);
    }
    description.MergeAudioFile = settings.MergeAudioFile;
    // Without sound StartAudio opens no second source, so none may be named, even if the settings
    // hold one.
    if (settings.UseAudio) description.SecondAudioInput = settings.SecondAudioInput;
    description.AudioTracksSeparate = settings.AudioTracksSeparate;
    description.SoundCodec = settings.SoundCodec;
    description.GifFps = settings.Gif.Fps;
    description.GifWidth = settings.Gif.Width;
    description.ReplaySeconds = settings.ReplaySeconds;
    // Kept beside MsPerFrame because the two can differ: at 30 pictures a second MsPerFrame is 33,
    // but a real-time run places its frames 33.33 ms apart.
    description.FramePeriodMs = settings.FramePeriodMs();
    return description;
}

std::string WriteRunDescription(const std::string& folder, const TRunDescription& description) {
    QJsonObject json;
    // Readable for people; the exact names are in the fields that follow them.
    json["target"] = QString::fromStdString(description.TargetFileName);
    json["targetBytes"] = NameBytes(description.TargetFileName);
    json["started"] = QString::fromStdString(description.Started);
    json["recordType"] = static_cast<int>(description.RecordType);
    // The codec is an unsigned 32-bit number and may not fit an int, so it is written, and later
    // read, as a 64-bit one.
    json["codec"] = static_cast<qint64>(description.CodecHandler);
    json["compressorName"] = QString::fromStdString(description.CompressorName);
    json["keyFramesEvery"] = description.KeyFramesEvery;
    json["quality"] = description.Quality;
    json["msPerFrame"] = description.MsPerFrame;
    json["useAudio"] = description.UseAudio;
    json["audioFormatIndex"] = description.AudioFormatIndex;
    json["audioFormat"] = QString::fromStdString(description.AudioFormat);
    json["mergeAudioFileBytes"] = NameBytes(description.MergeAudioFile);
    json["secondAudioInput"] = QString::fromStdString(description.SecondAudioInput);
    json["audioTracksSeparate"] = description.AudioTracksSeparate;
    json["secondAudioLaterUs"] = static_cast<qint64>(description.SecondAudioLaterUs);
    // The key is left out when no codec was chosen; reading then falls back to -1, which again
    // means none.
    if (description.SoundCodec) json["soundCodec"] = static_cast<int>(*description.SoundCodec);
    json["gifFps"] = description.GifFps;
    json["gifWidth"] = description.GifWidth;
    json["replaySeconds"] = description.ReplaySeconds;
    json["framePeriodMs"] = description.FramePeriodMs;
    json["replaySoundLeadUs"] = static_cast<qint64>(description.ReplaySoundLeadUs);
    // Written whole into a file of its own, then renamed into place.
    const QByteArray text = QJsonDocument(json).toJson();
    // Creating, placing and removing the file all go through this one handle, so they act on the
    // same folder even if its path comes to name another.
    const TFileHandle place(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    TPrivateFile file;
    if (place.Valid()) file = CreatePrivateFile(place.Get(), DescriptionFileName);
    bool written = file.Handle.Valid();
    // A write may take only part of the text: if 1000 of 1500 bytes go in, the next round starts
    // at 1000 with 500 left. An interrupted call is repeated; any other failure, or a write of
    // nothing, ends the loop as not written.
    for (qsizetype done = 0; written && done < text.size();) {
        const ssize_t put = ::write(file.Handle.Get(), text.constData() + done,
                                    static_cast<std::size_t>(text.size() - done));
        written = put > 0 || (put < 0 && errno == EINTR);
        if (put > 0) done += put;
    }
    // The data must reach the disk before the rename. Otherwise a crash could leave the final name
    // on an incomplete file in place of the earlier description.
    if (written && ::fsync(file.Handle.Get()) == 0 &&
        PlacePrivateFile(file, place.Get(), DescriptionFileName, true))
        return "";
    // Taken before the cleanup, whose own system calls may change errno.
    const std::string reason = std::strerror(errno);
    if (place.Valid()) RemovePrivateFile(file, place.Get());
    return reason;
}

std::optional<TRunDescription> ReadRunDescription(const std::string& folder, std::string* problem) {
    const std::string file = folder + DescriptionFileName;
    struct stat status {};
    // A missing file is no problem to report, so Problem stays untouched. lstat does not follow
    // links, so even a link that leads nowhere goes on to ReadOwnFile and is refused with a
    // reason.
    if (::lstat(file.c_str(), &status) != 0) return std::nullopt;
    std::string refused;
    const std::optional<std::string> text = ReadOwnFile(file, MostDescriptionBytes, refused);
    if (!text) {
        if (problem) *problem = refused;
        return std::nullopt;
    }
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(*text));
    const QJsonObject json = document.object();
    // Damaged text gives a document that is not an object. From here on a rejected description
    // returns none without setting Problem.
    if (!document.isObject() || !json.contains("targetBytes")) return std::nullopt;
    TRunDescription description;
    description.TargetFileName = NameFromBytes(json["targetBytes"]);
    // Without a target there is nowhere to save the recording.
    if (description.TargetFileName.empty()) return std::nullopt;
    description.Started = json["started"].toString().toStdString();
    const int recordType = json["recordType"].toInt(CompressOnFly);
    // Checked before the cast, so the enum never holds a value outside its range. A missing key
    // counts as CompressOnFly, the default of the struct.
    if (recordType < NoCompress || recordType > CompressAfterRecord) return std::nullopt;
    description.RecordType = static_cast<TTypeRecord>(recordType);
    description.CodecHandler = static_cast<std::uint32_t>(json["codec"].toInteger());
    description.CompressorName = json["compressorName"].toString().toStdString();
    description.KeyFramesEvery = json["keyFramesEvery"].toInt();
    description.Quality = json["quality"].toInt();
    description.MsPerFrame = json["msPerFrame"].toInt();
    description.UseAudio = json["useAudio"].toBool();
    // The fallback has to be -1, since 0 is the index of a real format.
    description.AudioFormatIndex = json["audioFormatIndex"].toInt(-1);
    description.AudioFormat = json["audioFormat"].toString().toStdString();
    description.MergeAudioFile = NameFromBytes(json["mergeAudioFileBytes"]);
    description.SecondAudioInput = json["secondAudioInput"].toString().toStdString();
    description.AudioTracksSeparate = json["audioTracksSeparate"].toBool();
    description.SecondAudioLaterUs = json["secondAudioLaterUs"].toInteger();
    description.GifFps = json["gifFps"].toInt(TGifSettings{}.Fps);
    description.GifWidth = json["gifWidth"].toInt(0);
    const int soundCodec = json["soundCodec"].toInt(-1);
    // An unknown codec number is dropped instead of refusing the whole description: the save then
    // uses the default of the target's kind of file.
    if (soundCodec >= static_cast<int>(TSoundCodec::Pcm) &&
        soundCodec <= static_cast<int>(TSoundCodec::Opus))
        description.SoundCodec = static_cast<TSoundCodec>(soundCodec);
    description.ReplaySeconds = json["replaySeconds"].toInt();
    description.FramePeriodMs = json["framePeriodMs"].toDouble();
    description.ReplaySoundLeadUs = json["replaySoundLeadUs"].toInteger();
    // A replay's stream positions become times only through the frame period, so a replay without
    // a positive one is refused; the negated test catches NaN too. A plain recording may have a
    // period of 0.
    if (description.ReplaySeconds < 0 ||
        (description.ReplaySeconds > 0 && !(description.FramePeriodMs > 0)))
        return std::nullopt;
    return description;
}

void RemoveRunDescription(const std::string& folder) {
    // With the error argument this call does not throw on a file system error, and a file that is
    // already gone is not an error.
    std::error_code error;
    std::filesystem::remove(folder + DescriptionFileName, error);
}

} // namespace vidmora
