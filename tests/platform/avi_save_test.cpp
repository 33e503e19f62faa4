// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/avi/avi_save.h"

#include "avi_layout.h"
#include "avi_test_files.h"
#include "media_tools.h"
#include "small_file_system.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <numeric>

using namespace vidmora;

// The saved files are checked with ffprobe and ffmpeg, which must read them without a single
// warning, and read back with TAviReadStream.

namespace {

// 1.5 s of sound, which outlasts the 1.3 s of video.
constexpr int SoundSamples = 12000;

// A recording as the recorder leaves it: a video file and a WAV file, opened for the save.
struct TRecording {
    QTemporaryDir Folder;
    std::unique_ptr<TAviReadStream> Video;
    std::unique_ptr<TAviReadStream> Wave;

    TRecording() {
        const std::string videoFile = Path("video.avi");
        const std::string soundFile = Path("sound.wav");
        if (!WriteVideoFile(videoFile, Frames, Positions)) return;
        WriteBytes(soundFile,
                   WaveFile(PcmFormat(TWaveFormatKind::Extensible), Sound(SoundSamples)));
        TAviResult error = AVIERR_OK;
        Video = TAviReadStream::Open(videoFile, error);
        Wave = TAviReadStream::Open(soundFile, error);
    }

    std::string Path(const std::string& name) const {
        return Folder.filePath(QString::fromStdString(name)).toStdString();
    }
};

// The video as ffmpeg shows it at each tick of its frame rate, in bgr24: an empty position
// repeats the frame before, and the picture ends with the last frame that has data.
TBytes ShownFrames() {
    TBytes shown;
    int frame = 0;
    for (int position = 0; position <= Frames.back(); ++position) {
        if (HasFrame(position)) frame = position;
        const TBytes decoded = DecodedFrame(frame);
        shown.insert(shown.end(), decoded.begin(), decoded.end());
    }
    return shown;
}

TBytes AsBytes(const std::string& text) {
    return TBytes(text.begin(), text.end());
}

} // namespace

TEST(AviSave, CopiesTheVideoWithItsGapsAndInterleavesTheSound) {
    TRecording recording;
    ASSERT_NE(recording.Video, nullptr);
    ASSERT_NE(recording.Wave, nullptr);
    const TAviStreamInfo& sound = recording.Wave->Info();
    EXPECT_EQ(sound.fccType, streamtypeAUDIO);
    EXPECT_EQ(sound.dwLength, static_cast<std::uint32_t>(SoundSamples));

    const std::string target = recording.Path("saved.avi");
    std::vector<int> heard;
    const TSaveProgress progress = [&](int percent) {
        heard.push_back(percent);
        return 0;
    };
    ASSERT_EQ(SaveAvi(target, progress, {recording.Video.get(), recording.Wave.get()},
                      {nullptr, nullptr}),
              AVIERR_OK);
    std::vector<int> everyPercent(101);
    std::iota(everyPercent.begin(), everyPercent.end(), 0);
    EXPECT_EQ(heard, everyPercent);

    const auto video = ProbeStream(target, "v");
    EXPECT_EQ(video.at("nb_streams"), "2");
    EXPECT_EQ(video.at("codec_name"), "rawvideo");
    EXPECT_EQ(video.at("r_frame_rate"), "10/1");
    EXPECT_EQ(video.at("nb_frames"), std::to_string(Positions));
    EXPECT_EQ(video.at("duration"), "1.300000");
    EXPECT_EQ(video.at("TAG:title"), "Screen");
    const auto audio = ProbeStream(target, "a");
    EXPECT_EQ(audio.at("codec_name"), "pcm_s16le");
    EXPECT_EQ(audio.at("sample_rate"), std::to_string(SampleRate));
    EXPECT_EQ(audio.at("channels"), "1");
    // ffprobe gives PCM sound in AVI files no duration, in its own files too; nb_frames is the
    // length in the stream header, in samples.
    EXPECT_EQ(audio.at("nb_frames"), std::to_string(SoundSamples));
    EXPECT_EQ(AsBytes(Decode(target, "a", "-f s16le")), Sound(SoundSamples));
    EXPECT_EQ(AsBytes(Decode(target, "v", "-vf fps=10 -f rawvideo -pix_fmt bgr24")), ShownFrames());

    // After each frame, the sound up to the frame's end (a tenth of a second, 1600 bytes);
    // after the last, the rest of the sound.
    std::vector<std::string> chunks;
    for (int position = 0; position < Positions; ++position) {
        chunks.push_back("00db:" + std::to_string(HasFrame(position) ? FrameSize : 0));
        chunks.push_back("01wb:1600");
    }
    chunks.push_back("01wb:3200");
    EXPECT_EQ(MoviChunks(target), chunks);

    // The frames come back at their positions, the empty ones too, with the stream's header.
    TAviResult error = AVIERR_ERROR;
    const std::unique_ptr<TAviReadStream> saved = TAviReadStream::Open(target, error);
    ASSERT_EQ(error, AVIERR_OK);
    const TAviStreamInfo& info = saved->Info();
    const TAviStreamInfo& source = recording.Video->Info();
    EXPECT_EQ(info.dwLength, source.dwLength);
    EXPECT_EQ(info.dwRate, source.dwRate);
    EXPECT_EQ(info.dwScale, source.dwScale);
    EXPECT_EQ(info.dwQuality, source.dwQuality);
    EXPECT_EQ(info.rcFrame, source.rcFrame);
    EXPECT_EQ(info.szName, source.szName);
    EXPECT_EQ(saved->Format(), recording.Video->Format());
    for (int position = 0; position < Positions; ++position) {
        TBytes data, sourceData;
        std::uint32_t flags = 0, sourceFlags = 0;
        ASSERT_EQ(saved->Read(position, 1, data, flags), AVIERR_OK);
        ASSERT_EQ(recording.Video->Read(position, 1, sourceData, sourceFlags), AVIERR_OK);
        EXPECT_EQ(data, sourceData) << position;
        EXPECT_EQ(flags, sourceFlags) << position;
    }
}

// A video alone, copied as it was recorded, makes the recorded file again byte for byte, so a
// recording of the picture alone may become its target without the copy.
TEST(AviSave, AVideoAloneCopiedMakesTheRecordedFileAgain) {
    QTemporaryDir folder;
    const auto path = [&folder](const char* name) { return folder.filePath(name).toStdString(); };
    TAviFileSettings recorded;
    recorded.Durable = true;
    ASSERT_TRUE(WriteVideoFile(path("recorded.avi"), Frames, Positions, recorded));
    TAviResult error = AVIERR_ERROR;
    const std::unique_ptr<TAviReadStream> video = TAviReadStream::Open(path("recorded.avi"), error);
    ASSERT_NE(video, nullptr);
    ASSERT_EQ(SaveAvi(path("saved.avi"), {}, {video.get()}, {nullptr}), AVIERR_OK);
    EXPECT_EQ(ReadBytes(path("saved.avi")), ReadBytes(path("recorded.avi")));
}

// Sound alone goes into chunks of half a second.
TEST(AviSave, SavesSoundAlone) {
    TRecording recording;
    ASSERT_NE(recording.Wave, nullptr);
    const std::string target = recording.Path("sound.avi");
    ASSERT_EQ(SaveAvi(target, {}, {recording.Wave.get()}, {nullptr}), AVIERR_OK);
    const auto estimate = TAllowedMessage::DurationEstimate;
    EXPECT_EQ(ProbeStream(target, "a", estimate).at("nb_streams"), "1");
    EXPECT_EQ(AsBytes(Decode(target, "a", "-f s16le", estimate)), Sound(SoundSamples));
    EXPECT_EQ(MoviChunks(target),
              (std::vector<std::string>{"00wb:8000", "00wb:8000", "00wb:8000"}));
}

// The save stops at the first percentage answered with non-zero, and the file keeps what was
// written before.
TEST(AviSave, StopsWhenTheProgressSaysSo) {
    TRecording recording;
    ASSERT_NE(recording.Video, nullptr);
    ASSERT_NE(recording.Wave, nullptr);
    const std::string target = recording.Path("stopped.avi");
    std::vector<int> heard;
    const TSaveProgress stopAt40 = [&](int percent) {
        heard.push_back(percent);
        return percent >= 40 ? 1 : 0;
    };
    EXPECT_EQ(SaveAvi(target, stopAt40, {recording.Video.get(), recording.Wave.get()},
                      {nullptr, nullptr}),
              AVIERR_USERABORT);
    std::vector<int> upTo40(41);
    std::iota(upTo40.begin(), upTo40.end(), 0);
    EXPECT_EQ(heard, upTo40);

    TAviResult error = AVIERR_ERROR;
    const std::unique_ptr<TAviReadStream> saved = TAviReadStream::Open(target, error);
    ASSERT_EQ(error, AVIERR_OK);
    EXPECT_GT(saved->Info().dwLength, 0u);
    EXPECT_LT(saved->Info().dwLength, static_cast<std::uint32_t>(Positions));
}

// A recording cut short after it was opened stops the save in the middle of copying a frame,
// and the file keeps what was written before, without the part of the frame.
TEST(AviSave, StopsAtARecordingThatCannotBeRead) {
    TRecording recording;
    ASSERT_NE(recording.Video, nullptr);
    ASSERT_NE(recording.Wave, nullptr);
    const std::string videoFile = recording.Path("video.avi");
    // The chunk of position 4, the first frame after an empty position.
    const TAviChunk cut = ReadAviLayout(videoFile).Riffs.at(0).MoviChunks.at(4);
    ASSERT_EQ(cut.Size, static_cast<std::uint32_t>(FrameSize));
    std::filesystem::resize_file(videoFile,
                                 static_cast<std::uintmax_t>(cut.Position + 8 + cut.Size / 2));

    const std::string target = recording.Path("cut.avi");
    EXPECT_EQ(
        SaveAvi(target, {}, {recording.Video.get(), recording.Wave.get()}, {nullptr, nullptr}),
        AVIERR_FILEREAD);
    std::vector<std::string> chunks;
    for (int position = 0; position < 4; ++position) {
        chunks.push_back("00db:" + std::to_string(HasFrame(position) ? FrameSize : 0));
        chunks.push_back("01wb:1600");
    }
    EXPECT_EQ(MoviChunks(target), chunks);
    EXPECT_EQ(ProbeStream(target, "v").at("nb_frames"), "4");
    TAviResult error = AVIERR_ERROR;
    const std::unique_ptr<TAviReadStream> saved = TAviReadStream::Open(target, error);
    ASSERT_EQ(error, AVIERR_OK);
    for (int position = 0; position < 4; ++position) {
        TBytes data, sourceData;
        std::uint32_t flags = 0, sourceFlags = 0;
        ASSERT_EQ(saved->Read(position, 1, data, flags), AVIERR_OK);
        ASSERT_EQ(recording.Video->Read(position, 1, sourceData, sourceFlags), AVIERR_OK);
        EXPECT_EQ(data, sourceData) << position;
    }
}

TEST(AviSave, ReportsWhatFailed) {
    TRecording recording;
    ASSERT_NE(recording.Video, nullptr);
    ASSERT_NE(recording.Wave, nullptr);
    TAviCompressOptions codec;
    codec.fccType = streamtypeVIDEO;
    codec.fccHandler = MakeFourCC('N', 'O', 'N', 'E');
    const std::vector<TAviReadStream*> both = {recording.Video.get(), recording.Wave.get()};
    struct Case {
        const char* what;
        std::string target;
        std::vector<TAviReadStream*> streams;
        std::vector<const TAviCompressOptions*> options;
        TAviResult expected;
    };
    std::vector<Case> cases = {
        {"a folder that does not exist",
         recording.Path("missing/saved.avi"),
         both,
         {nullptr, nullptr},
         AVIERR_FILEOPEN},
        {"a codec there is none of",
         recording.Path("nocodec.avi"),
         both,
         {&codec, nullptr},
         AVIERR_NOCOMPRESSOR},
        {"no streams", recording.Path("none.avi"), {}, {}, AVIERR_BADPARAM},
        {"options for one of two streams",
         recording.Path("one.avi"),
         both,
         {nullptr},
         AVIERR_BADPARAM},
    };
    const TSmallFileSystem disk("4k");
    disk.Fill();
    if (disk.Mounted())
        cases.push_back(
            {"a full disk", disk.FilePath("full.avi"), both, {nullptr, nullptr}, AVIERR_FILEWRITE});
    for (const Case& c : cases)
        EXPECT_EQ(SaveAvi(c.target, {}, c.streams, c.options), c.expected) << c.what;
}
