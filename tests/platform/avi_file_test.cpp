#include "platform/avi/avi_file.h"
#include "platform/avi/avi_file_settings.h"
#include "platform/avi/compressed_stream.h"

#include "avi_layout.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <vector>

using namespace vidmora;

// The files are checked with the real ffprobe and ffmpeg, which must read them without a
// single warning.

namespace {

constexpr int FrameWidth = 32;
constexpr int FrameHeight = 16;

using TBytes = std::vector<std::uint8_t>;
using TRgb = std::array<std::uint8_t, 3>;

void Put16(TBytes& bytes, std::uint16_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(TBytes& bytes, std::uint32_t value) {
    Put16(bytes, static_cast<std::uint16_t>(value));
    Put16(bytes, static_cast<std::uint16_t>(value >> 16));
}

// What a command printed on its output and as messages.
struct TCommandOutput {
    std::string Output;
    std::string Messages;
};

TCommandOutput Run(const QTemporaryDir& folder, const std::string& command) {
    const QString messagesFile = folder.filePath("messages.txt");
    TCommandOutput result;
    FILE* pipe = popen((command + " 2>'" + messagesFile.toStdString() + "'").c_str(), "r");
    if (!pipe) return result;
    char buffer[65536];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        result.Output.append(buffer, got);
    pclose(pipe);
    QFile messages(messagesFile);
    if (messages.open(QIODevice::ReadOnly)) result.Messages = messages.readAll().toStdString();
    return result;
}

// ffprobe's fields of the selected streams ("v" or "a"), as name=value.
std::map<std::string, std::string> Probe(const QTemporaryDir& folder, const std::string& fileName,
                                         const std::string& streams) {
    const TCommandOutput probe =
        Run(folder, "ffprobe -v warning -select_streams " + streams +
                        " -show_entries format=nb_streams:stream=codec_name,pix_fmt,width,"
                        "height,r_frame_rate,nb_frames,sample_rate,channels:"
                        "stream_tags=title -of default=noprint_wrappers=1 '" +
                        fileName + "'");
    EXPECT_EQ(probe.Messages, "");
    std::map<std::string, std::string> fields;
    std::istringstream lines(probe.Output);
    for (std::string line; std::getline(lines, line);)
        if (const auto equals = line.find('='); equals != std::string::npos)
            fields[line.substr(0, equals)] = line.substr(equals + 1);
    return fields;
}

// The decoded samples of the file's video ("v") or sound ("a") in a raw format.
std::string Decode(const QTemporaryDir& folder, const std::string& fileName,
                   const std::string& streams, const std::string& rawFormat) {
    const TCommandOutput decoded = Run(folder, "ffmpeg -nostdin -v warning -i '" + fileName +
                                                   "' -map 0:" + streams + " " + rawFormat + " -");
    EXPECT_EQ(decoded.Messages, "");
    return decoded.Output;
}

// The video as shown at each tick of its frame rate, in rgb24: the fps filter repeats a frame
// until the next one's time has come, as a player does.
std::string DecodeShownFrames(const QTemporaryDir& folder, const std::string& fileName,
                              const std::string& frameRate) {
    return Decode(folder, fileName, "v", "-vf fps=" + frameRate + " -f rawvideo -pix_fmt rgb24");
}

TAviStreamInfo VideoInfo(std::uint32_t rate, std::uint32_t scale) {
    TAviStreamInfo info;
    info.fccType = streamtypeVIDEO;
    info.dwRate = rate;
    info.dwScale = scale;
    info.dwQuality = 0xFFFFFFFF;
    info.rcFrame = {0, 0, FrameWidth, FrameHeight};
    return info;
}

// Solid frames of FrameWidth x FrameHeight pixels at 8 bits (a 256-colour table), 24 or 32.
class TFramePainter {
public:
    explicit TFramePainter(int bitsPerPixel) : FBitsPerPixel(bitsPerPixel) {
        if (bitsPerPixel == 8)
            for (int entry = 0; entry < 256; ++entry)
                FColourTable.push_back({static_cast<std::uint8_t>(entry),
                                        static_cast<std::uint8_t>(255 - entry),
                                        static_cast<std::uint8_t>(entry * 7)});
    }

    int RowSize() const { return (FrameWidth * FBitsPerPixel / 8 + 3) & ~3; }
    int FrameSize() const { return RowSize() * FrameHeight; }

    // A BITMAPINFOHEADER for bottom-up rows, then the colour table.
    TBytes Format() const {
        TBytes format;
        Put32(format, 40);
        Put32(format, FrameWidth);
        Put32(format, FrameHeight);
        Put16(format, 1);
        Put16(format, static_cast<std::uint16_t>(FBitsPerPixel));
        Put32(format, 0); // BI_RGB
        Put32(format, static_cast<std::uint32_t>(FrameSize()));
        Put32(format, 0);
        Put32(format, 0);
        Put32(format, static_cast<std::uint32_t>(FColourTable.size()));
        Put32(format, 0);
        for (const TRgb& colour : FColourTable)
            format.insert(format.end(), {colour[2], colour[1], colour[0], 0});
        return format;
    }

    // Frame Number's colour: a table entry at 8 bits, else a colour of its own.
    TRgb Colour(int number) const {
        if (!FColourTable.empty())
            return FColourTable[static_cast<std::size_t>(PaletteIndex(number))];
        return {static_cast<std::uint8_t>(40 * number + 20),
                static_cast<std::uint8_t>(200 - 30 * number),
                static_cast<std::uint8_t>(number % 2 ? 255 : 0)};
    }

    // A frame all in frame Number's colour.
    TBytes Frame(int number) const {
        const TRgb colour = Colour(number);
        TBytes row;
        for (int x = 0; x < FrameWidth; ++x) {
            if (FBitsPerPixel == 8) {
                row.push_back(static_cast<std::uint8_t>(PaletteIndex(number)));
                continue;
            }
            row.insert(row.end(), {colour[2], colour[1], colour[0]});
            if (FBitsPerPixel == 32) row.push_back(0);
        }
        row.resize(static_cast<std::size_t>(RowSize()), 0);
        TBytes frame;
        for (int y = 0; y < FrameHeight; ++y)
            frame.insert(frame.end(), row.begin(), row.end());
        return frame;
    }

private:
    static int PaletteIndex(int number) { return (37 * number + 11) % 256; }

    int FBitsPerPixel;
    std::vector<TRgb> FColourTable;
};

// Every pixel of each decoded rgb24 frame has the colour expected for the frame.
void ExpectFrames(const std::string& decoded, const std::vector<TRgb>& colours) {
    const std::size_t frameBytes = FrameWidth * FrameHeight * 3;
    ASSERT_EQ(decoded.size(), colours.size() * frameBytes);
    for (std::size_t frame = 0; frame < colours.size(); ++frame) {
        const auto* pixels =
            reinterpret_cast<const std::uint8_t*>(decoded.data()) + frame * frameBytes;
        int wrong = 0;
        for (std::size_t pixel = 0; pixel < frameBytes; pixel += 3)
            wrong += TRgb{pixels[pixel], pixels[pixel + 1], pixels[pixel + 2]} != colours[frame];
        EXPECT_EQ(wrong, 0) << "frame " << frame;
    }
}

// The file's sizes fit together and its index lists every chunk of 'movi' in order; the
// chunks of empty frames are no key frames.
void ExpectIndexedChunks(const TAviLayout& layout) {
    EXPECT_EQ(layout.Problem, "");
    ASSERT_EQ(layout.Index.size(), layout.MoviChunks.size());
    for (std::size_t i = 0; i < layout.Index.size(); ++i) {
        const TAviChunk& entry = layout.Index[i];
        const TAviChunk& chunk = layout.MoviChunks[i];
        EXPECT_EQ(entry.Id, chunk.Id) << "entry " << i;
        EXPECT_EQ(entry.Offset, chunk.Offset) << "entry " << i;
        EXPECT_EQ(entry.Size, chunk.Size) << "entry " << i;
        EXPECT_EQ(entry.Flags, chunk.Size > 0 ? AVIIF_KEYFRAME : 0) << "entry " << i;
    }
}

// The ids and sizes of the 'movi' chunks, as "00db:1536".
std::vector<std::string> ChunkList(const TAviLayout& layout) {
    std::vector<std::string> chunks;
    for (const TAviChunk& chunk : layout.MoviChunks)
        chunks.push_back(chunk.Id + ":" + std::to_string(chunk.Size));
    return chunks;
}

TAviResult WriteFrame(TAviStream& video, const TFramePainter& painter, std::int64_t position,
                      std::int64_t samples = 1) {
    const TBytes frame = painter.Frame(static_cast<int>(position % 256));
    return video.Write(position, samples, frame.data(), static_cast<std::int64_t>(frame.size()),
                       AVIIF_KEYFRAME);
}

// A file with a video stream of the painter's frames at 10 per second; no stream when the file
// or the stream cannot be made.
struct TVideoFile {
    std::unique_ptr<TAviFile> File;
    TAviStream* Video = nullptr;
};

TVideoFile CreateVideoFile(const std::string& fileName, const TFramePainter& painter,
                           const TAviFileSettings& settings = {}) {
    TVideoFile result;
    TAviResult error = AVIERR_OK;
    result.File = CreateAviFile(fileName, settings, error);
    if (result.File) result.Video = result.File->CreateStream(VideoInfo(10, 1), error);
    const TBytes format = painter.Format();
    if (result.Video &&
        result.Video->SetFormat(0, format.data(), static_cast<std::int64_t>(format.size())) !=
            AVIERR_OK)
        result.Video = nullptr;
    return result;
}

} // namespace

TEST(AviFile, SkippedPositionsRepeatTheFrameBefore) {
    struct Case {
        int bitsPerPixel;
        std::uint32_t rate, scale;
        const char* frameRate;
        std::uint32_t microSecPerFrame;
        const char* pixelFormat;
    };
    for (const Case& c : std::vector<Case>{{24, 15, 1, "15/1", 66667, "bgr24"},
                                           {8, 25, 1, "25/1", 40000, "pal8"},
                                           {32, 30000, 1001, "30000/1001", 33367, "bgra"}}) {
        SCOPED_TRACE(testing::Message() << c.bitsPerPixel << " bits per pixel");
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const std::string fileName = folder.filePath("frames.avi").toStdString();
        const TFramePainter painter(c.bitsPerPixel);
        {
            TAviResult error = AVIERR_ERROR;
            const std::unique_ptr<TAviFile> file = TAviFile::Create(fileName, error);
            ASSERT_EQ(error, AVIERR_OK);
            TAviStream* plain = file->CreateStream(VideoInfo(c.rate, c.scale), error);
            ASSERT_EQ(error, AVIERR_OK);
            // Frames go through the compressed stream, as the recorder writes them.
            const std::unique_ptr<TAviStream> video = MakeCompressedStream(*plain, {}, error);
            ASSERT_EQ(error, AVIERR_OK);
            const TBytes format = painter.Format();
            ASSERT_EQ(video->SetFormat(0, format.data(), static_cast<std::int64_t>(format.size())),
                      AVIERR_OK);
            for (int position : {0, 2, 3, 5})
                ASSERT_EQ(WriteFrame(*video, painter, position), AVIERR_OK);
            EXPECT_EQ(video->Info().dwLength, 6u);
            // The destructor closes the file.
        }

        const auto fields = Probe(folder, fileName, "v");
        EXPECT_EQ(fields.at("nb_streams"), "1");
        EXPECT_EQ(fields.at("codec_name"), "rawvideo");
        EXPECT_EQ(fields.at("pix_fmt"), c.pixelFormat);
        EXPECT_EQ(fields.at("width"), std::to_string(FrameWidth));
        EXPECT_EQ(fields.at("height"), std::to_string(FrameHeight));
        EXPECT_EQ(fields.at("r_frame_rate"), c.frameRate);
        EXPECT_EQ(fields.at("nb_frames"), "6");

        std::vector<TRgb> shown;
        std::vector<std::string> chunks;
        for (int frame = 0; frame < 6; ++frame) {
            const bool empty = frame == 1 || frame == 4;
            shown.push_back(painter.Colour(empty ? frame - 1 : frame));
            chunks.push_back("00db:" + std::to_string(empty ? 0 : painter.FrameSize()));
        }
        ExpectFrames(DecodeShownFrames(folder, fileName, c.frameRate), shown);

        const TAviLayout layout = ReadAviLayout(fileName);
        ExpectIndexedChunks(layout);
        EXPECT_EQ(ChunkList(layout), chunks);
        const auto& header = layout.MainHeader;
        EXPECT_EQ(header[mhMicroSecPerFrame], c.microSecPerFrame);
        EXPECT_EQ(header[mhFlags], 0x110u) << "has an index, is interleaved";
        EXPECT_EQ(header[mhTotalFrames], 6u);
        EXPECT_EQ(header[mhStreams], 1u);
        EXPECT_EQ(header[mhSuggestedBufferSize], static_cast<std::uint32_t>(painter.FrameSize()));
        EXPECT_EQ(header[mhWidth], static_cast<std::uint32_t>(FrameWidth));
        EXPECT_EQ(header[mhHeight], static_cast<std::uint32_t>(FrameHeight));
    }
}

TEST(AviFile, RefusedCallsLeaveTheFileReadable) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    TAviResult error = AVIERR_OK;
    EXPECT_EQ(TAviFile::Create(folder.filePath("missing/file.avi").toStdString(), error), nullptr);
    EXPECT_EQ(error, AVIERR_FILEOPEN);

    const std::string fileName = folder.filePath("refusals.avi").toStdString();
    const std::unique_ptr<TAviFile> file = TAviFile::Create(fileName, error);
    ASSERT_EQ(error, AVIERR_OK);
    TAviStream* video = file->CreateStream(VideoInfo(10, 1), error);
    ASSERT_EQ(error, AVIERR_OK);
    TAviCompressOptions codec;
    codec.fccHandler = MakeFourCC('M', 'J', 'P', 'G');
    EXPECT_EQ(MakeCompressedStream(*video, codec, error), nullptr);
    EXPECT_EQ(error, AVIERR_NOCOMPRESSOR);

    const TFramePainter painter(24);
    const TBytes format = painter.Format();
    const auto setFormat = [&](std::int64_t position) {
        return video->SetFormat(position, format.data(), static_cast<std::int64_t>(format.size()));
    };
    const auto createStream = [&](TAviStreamInfo info) {
        TAviResult result = AVIERR_OK;
        EXPECT_EQ(file->CreateStream(info, result), nullptr);
        return result;
    };
    TAviStreamInfo text = VideoInfo(10, 1);
    text.fccType = MakeFourCC('t', 'x', 't', 's');
    struct Step {
        const char* what;
        std::function<TAviResult()> call;
        TAviResult expected;
    };
    const std::vector<Step> steps = {
        {"a frame before the format", [&] { return WriteFrame(*video, painter, 0); },
         AVIERR_BADFORMAT},
        {"a format for a later position", [&] { return setFormat(1); }, AVIERR_UNSUPPORTED},
        {"the format", [&] { return setFormat(0); }, AVIERR_OK},
        {"a text stream", [&] { return createStream(text); }, AVIERR_UNSUPPORTED},
        {"a stream without a rate", [&] { return createStream(VideoInfo(0, 1)); }, AVIERR_BADPARAM},
        {"frame 0", [&] { return WriteFrame(*video, painter, 0); }, AVIERR_OK},
        {"frame 2", [&] { return WriteFrame(*video, painter, 2); }, AVIERR_OK},
        {"frame 1, before the end", [&] { return WriteFrame(*video, painter, 1); },
         AVIERR_BADPARAM},
        {"frame 2 again", [&] { return WriteFrame(*video, painter, 2); }, AVIERR_BADPARAM},
        {"two frames in one write", [&] { return WriteFrame(*video, painter, 3, 2); },
         AVIERR_BADPARAM},
        {"a format after a frame", [&] { return setFormat(0); }, AVIERR_UNSUPPORTED},
        {"a stream after a frame", [&] { return createStream(VideoInfo(10, 1)); },
         AVIERR_UNSUPPORTED},
        {"closing", [&] { return file->Close(); }, AVIERR_OK},
        {"closing again", [&] { return file->Close(); }, AVIERR_OK},
        {"a frame after closing", [&] { return WriteFrame(*video, painter, 3); }, AVIERR_BADHANDLE},
    };
    for (const Step& step : steps)
        EXPECT_EQ(step.call(), step.expected) << step.what;

    EXPECT_EQ(Probe(folder, fileName, "v").at("nb_frames"), "3");
    ExpectFrames(DecodeShownFrames(folder, fileName, "10"),
                 {painter.Colour(0), painter.Colour(0), painter.Colour(2)});
    ExpectIndexedChunks(ReadAviLayout(fileName));
}

TEST(AviFile, FailedWritesAreFileWriteErrors) {
    const TFramePainter painter(24);
    const TVideoFile full = CreateVideoFile("/dev/full", painter);
    ASSERT_NE(full.Video, nullptr);
    EXPECT_EQ(WriteFrame(*full.Video, painter, 0), AVIERR_FILEWRITE);
    EXPECT_EQ(full.File->Close(), AVIERR_FILEWRITE);
}

// Past the RIFF limit a file would continue as OpenDML; until the writer can, a write that
// would cross the limit is refused and the file keeps every frame written before. A limit
// of the size of a file of four frames takes four frames; one byte less takes three.
TEST(AviFile, WritesStopWholeAtTheRiffLimit) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const TFramePainter painter(24);
    const std::string fourFrames = folder.filePath("four.avi").toStdString();
    {
        const TVideoFile file = CreateVideoFile(fourFrames, painter);
        ASSERT_NE(file.Video, nullptr);
        for (int position = 0; position < 4; ++position)
            ASSERT_EQ(WriteFrame(*file.Video, painter, position), AVIERR_OK);
    }
    const std::int64_t fourFramesSize = QFileInfo(QString::fromStdString(fourFrames)).size();

    struct Case {
        std::int64_t riffLimit;
        int frames;
    };
    for (const Case& c : std::vector<Case>{{fourFramesSize, 4}, {fourFramesSize - 1, 3}}) {
        SCOPED_TRACE(testing::Message() << "limit " << c.riffLimit);
        const std::string fileName = folder.filePath("limited.avi").toStdString();
        TAviFileSettings settings;
        settings.RiffLimit = c.riffLimit;
        const TVideoFile file = CreateVideoFile(fileName, painter, settings);
        ASSERT_NE(file.Video, nullptr);
        EXPECT_EQ(WriteFrame(*file.Video, painter, std::int64_t{1} << 40), AVIERR_BADSIZE)
            << "a gap of too many empty frames";
        std::vector<TRgb> shown;
        for (int position = 0; position < c.frames; ++position) {
            ASSERT_EQ(WriteFrame(*file.Video, painter, position), AVIERR_OK);
            shown.push_back(painter.Colour(position));
        }
        EXPECT_EQ(WriteFrame(*file.Video, painter, c.frames), AVIERR_BADSIZE);
        EXPECT_EQ(file.File->Close(), AVIERR_OK);

        EXPECT_LE(QFileInfo(QString::fromStdString(fileName)).size(), c.riffLimit);
        EXPECT_EQ(Probe(folder, fileName, "v").at("nb_frames"), std::to_string(c.frames));
        ExpectFrames(DecodeShownFrames(folder, fileName, "10"), shown);
        ExpectIndexedChunks(ReadAviLayout(fileName));
    }
}

// Sound as the recorder will write it: 8-bit mono blocks after each frame, of odd sizes too,
// whose chunks take a pad byte.
TEST(AviFile, AudioInterleavesWithVideo) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string fileName = folder.filePath("sound.avi").toStdString();
    TAviResult error = AVIERR_OK;
    const std::unique_ptr<TAviFile> file = TAviFile::Create(fileName, error);
    ASSERT_EQ(error, AVIERR_OK);

    TAviStreamInfo videoInfo = VideoInfo(10, 1);
    videoInfo.szName = "Screen";
    TAviStream* video = file->CreateStream(videoInfo, error);
    ASSERT_EQ(error, AVIERR_OK);
    TAviStreamInfo audioInfo;
    audioInfo.fccType = streamtypeAUDIO;
    audioInfo.dwScale = 1;
    audioInfo.dwRate = 8000;
    audioInfo.dwSampleSize = 1;
    audioInfo.szName = "Microphone";
    TAviStream* audio = file->CreateStream(audioInfo, error);
    ASSERT_EQ(error, AVIERR_OK);

    const TFramePainter painter(24);
    const TBytes videoFormat = painter.Format();
    ASSERT_EQ(
        video->SetFormat(0, videoFormat.data(), static_cast<std::int64_t>(videoFormat.size())),
        AVIERR_OK);
    // WAVEFORMATEXTENSIBLE: 1 channel, 8000 Hz, 8000 bytes/s, 1-byte blocks, 8 bits; then 22
    // bytes more: 8 valid bits, the channel mask (front centre) and the PCM subformat. Without
    // the mask (a plain WAVEFORMATEX) ffmpeg warns that it guesses the channel layout.
    TBytes waveFormat;
    for (std::uint16_t field : {0xFFFE, 1})
        Put16(waveFormat, field);
    for (std::uint32_t field : {8000, 8000})
        Put32(waveFormat, field);
    for (std::uint16_t field : {1, 8, 22, 8})
        Put16(waveFormat, field);
    for (std::uint32_t field : {0x4u, 0x1u, 0x00100000u, 0xAA000080u, 0x719B3800u})
        Put32(waveFormat, field);
    ASSERT_EQ(audio->SetFormat(0, waveFormat.data(), static_cast<std::int64_t>(waveFormat.size())),
              AVIERR_OK);

    TBytes sound;
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_EQ(WriteFrame(*video, painter, frame), AVIERR_OK);
        const std::int64_t start = static_cast<std::int64_t>(sound.size());
        const std::int64_t samples = 799 + frame;
        for (std::int64_t sample = 0; sample < samples; ++sample)
            sound.push_back(static_cast<std::uint8_t>((start + sample) * 7));
        ASSERT_EQ(audio->Write(start, samples, sound.data() + start, samples, AVIIF_KEYFRAME),
                  AVIERR_OK);
    }
    const std::int64_t end = static_cast<std::int64_t>(sound.size());
    EXPECT_EQ(audio->Write(end + 1, 1, sound.data(), 1, 0), AVIERR_BADPARAM) << "a gap";
    EXPECT_EQ(audio->Write(end, 2, sound.data(), 3, 0), AVIERR_BADSIZE) << "3 bytes, 2 samples";
    EXPECT_EQ(audio->Info().dwLength, static_cast<std::uint32_t>(end));
    ASSERT_EQ(file->Close(), AVIERR_OK);

    const auto videoFields = Probe(folder, fileName, "v");
    EXPECT_EQ(videoFields.at("nb_streams"), "2");
    EXPECT_EQ(videoFields.at("TAG:title"), "Screen");
    EXPECT_EQ(videoFields.at("nb_frames"), "3");
    const auto audioFields = Probe(folder, fileName, "a");
    EXPECT_EQ(audioFields.at("codec_name"), "pcm_u8");
    EXPECT_EQ(audioFields.at("sample_rate"), "8000");
    EXPECT_EQ(audioFields.at("channels"), "1");
    EXPECT_EQ(audioFields.at("TAG:title"), "Microphone");
    EXPECT_EQ(Decode(folder, fileName, "a", "-f u8"), std::string(sound.begin(), sound.end()));
    ExpectFrames(DecodeShownFrames(folder, fileName, "10"),
                 {painter.Colour(0), painter.Colour(1), painter.Colour(2)});

    const TAviLayout layout = ReadAviLayout(fileName);
    ExpectIndexedChunks(layout);
    const std::string picture = "00db:" + std::to_string(painter.FrameSize());
    EXPECT_EQ(ChunkList(layout), (std::vector<std::string>{picture, "01wb:799", picture, "01wb:800",
                                                           picture, "01wb:801"}));
    EXPECT_EQ(layout.MainHeader[mhStreams], 2u);
    EXPECT_EQ(layout.MainHeader[mhTotalFrames], 3u);
}
