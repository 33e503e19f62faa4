// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/avi/avi_file.h"
#include "platform/avi/avi_file_settings.h"
#include "platform/avi/compressed_stream.h"
#include "platform/avi/queued_stream.h"

#include "avi_layout.h"
#include "byte_writing.h"
#include "small_file_system.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <sstream>
#include <sys/resource.h>
#include <thread>
#include <utility>
#include <vector>

using namespace vidmora;

// The files are checked with the real ffprobe and ffmpeg, which must read them without a
// single warning.

namespace {

constexpr int FrameWidth = 32;
constexpr int FrameHeight = 16;

using TRgb = std::array<std::uint8_t, 3>;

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
                        "height,r_frame_rate,nb_frames,duration,sample_rate,channels:"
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

// An index entry lists Chunk: its id, place and size. The tests write every frame as a key
// frame, so only the chunks of empty frames are no key frames.
void ExpectEntries(const std::vector<TAviChunk>& entries, const std::vector<TAviChunk>& chunks,
                   const std::string& index) {
    ASSERT_EQ(entries.size(), chunks.size()) << index;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(testing::Message() << index << " entry " << i);
        EXPECT_EQ(entries[i].Id, chunks[i].Id);
        EXPECT_EQ(entries[i].Position, chunks[i].Position);
        EXPECT_EQ(entries[i].Size, chunks[i].Size);
        EXPECT_EQ(entries[i].Flags, chunks[i].Size > 0 ? AVIIF_KEYFRAME : 0);
    }
}

// The chunks of stream Number in a RIFF.
std::vector<TAviChunk> StreamChunks(const TAviRiff& riff, std::size_t number) {
    const std::string prefix = {static_cast<char>('0' + number / 10),
                                static_cast<char>('0' + number % 10)};
    std::vector<TAviChunk> chunks;
    for (const TAviChunk& chunk : riff.MoviChunks)
        if (chunk.Id.starts_with(prefix)) chunks.push_back(chunk);
    return chunks;
}

// The file's sizes fit together and each index lists the chunks it should, in file order:
// 'idx1' those of the first RIFF. A file of more RIFFs has the list 'odml', and each stream a
// super index with a standard index for each RIFF that holds chunks of the stream; those list
// the stream's chunks there. A file of one RIFF is plain AVI, without any of these. The
// stream headers give the length of the streams in all RIFFs.
void ExpectIndexedChunks(const TAviLayout& layout) {
    ASSERT_EQ(layout.Problem, "");
    ExpectEntries(layout.Index, layout.Riffs.at(0).MoviChunks, "idx1");
    const bool continued = layout.Riffs.size() > 1;
    EXPECT_EQ(layout.ExtendedTotalFrames.has_value(), continued);
    std::size_t standardIndexes = 0;
    for (const TAviRiff& riff : layout.Riffs)
        standardIndexes += riff.StandardIndexes.size();
    std::size_t superIndexEntries = 0;
    for (std::size_t number = 0; number < layout.Streams.size(); ++number) {
        SCOPED_TRACE(testing::Message() << "stream " << number);
        const TAviStreamLayout& stream = layout.Streams[number];
        ASSERT_EQ(stream.SuperIndex.has_value(), continued);
        std::int64_t samples = 0;
        std::size_t entry = 0;
        for (const TAviRiff& riff : layout.Riffs) {
            const std::vector<TAviChunk> chunks = StreamChunks(riff, number);
            std::int64_t riffSamples = static_cast<std::int64_t>(chunks.size());
            if (stream.SampleSize != 0) {
                riffSamples = 0;
                for (const TAviChunk& chunk : chunks)
                    riffSamples += chunk.Size / stream.SampleSize;
            }
            samples += riffSamples;
            if (!continued || chunks.empty()) continue;
            ASSERT_LT(entry, stream.SuperIndex->size());
            const TAviSuperIndexSlot& slot = (*stream.SuperIndex)[entry++];
            const auto index = std::find_if(
                riff.StandardIndexes.begin(), riff.StandardIndexes.end(),
                [&](const TAviStandardIndex& each) { return each.Position == slot.Position; });
            ASSERT_NE(index, riff.StandardIndexes.end()) << "super index entry " << entry - 1;
            EXPECT_EQ(index->Id, "ix" + chunks[0].Id.substr(0, 2));
            EXPECT_EQ(index->ChunkId, stream.SuperIndexChunkId);
            EXPECT_EQ(slot.Size, index->Size);
            EXPECT_EQ(slot.Duration, riffSamples);
            ExpectEntries(index->Entries, chunks, index->Id);
        }
        if (continued) {
            EXPECT_EQ(entry, stream.SuperIndex->size());
        }
        superIndexEntries += entry;
        EXPECT_EQ(stream.Length, samples);
    }
    EXPECT_EQ(standardIndexes, superIndexEntries) << "standard indexes without an entry";
}

// The ids and sizes of the chunks of a RIFF's 'movi' list, as "00db:1536".
std::vector<std::string> ChunkList(const TAviRiff& riff) {
    std::vector<std::string> chunks;
    for (const TAviChunk& chunk : riff.MoviChunks)
        chunks.push_back(chunk.Id + ":" + std::to_string(chunk.Size));
    return chunks;
}

// Every RIFF stays within the limit.
void ExpectRiffsWithin(const TAviLayout& layout, std::int64_t riffLimit) {
    for (std::size_t riff = 0; riff < layout.Riffs.size(); ++riff)
        EXPECT_LE(layout.Riffs[riff].Size, riffLimit) << "RIFF " << riff;
}

TAviResult WriteFrame(TAviStream& video, const TFramePainter& painter, std::int64_t position,
                      std::int64_t samples = 1) {
    const TBytes frame = painter.Frame(static_cast<int>(position % 256));
    return video.Write(position, samples, frame.data(), static_cast<std::int64_t>(frame.size()),
                       AVIIF_KEYFRAME);
}

// Sound as the recorder will write it: 8000 8-bit mono samples a second.
TAviStreamInfo SoundInfo() {
    TAviStreamInfo info;
    info.fccType = streamtypeAUDIO;
    info.dwScale = 1;
    info.dwRate = 8000;
    info.dwSampleSize = 1;
    return info;
}

// WAVEFORMATEXTENSIBLE: 1 channel, 8000 Hz, 8000 bytes/s, 1-byte blocks, 8 bits; then 22 bytes
// more: 8 valid bits, the channel mask (front centre) and the PCM subformat. Without the mask
// (a plain WAVEFORMATEX) ffmpeg warns that it guesses the channel layout.
TBytes SoundFormat() {
    TBytes format;
    for (std::uint16_t field : {0xFFFE, 1})
        Put16(format, field);
    for (std::uint32_t field : {8000, 8000})
        Put32(format, field);
    for (std::uint16_t field : {1, 8, 22, 8})
        Put16(format, field);
    for (std::uint32_t field : {0x4u, 0x1u, 0x00100000u, 0xAA000080u, 0x719B3800u})
        Put32(format, field);
    return format;
}

// The sample of WriteSound's sound at Position.
std::uint8_t SoundSample(std::int64_t position) {
    return static_cast<std::uint8_t>(position * 7);
}

// Appends Samples samples to Sound, each telling its position, and writes them to Audio.
TAviResult WriteSound(TAviStream& audio, TBytes& sound, std::int64_t samples) {
    const std::int64_t start = static_cast<std::int64_t>(sound.size());
    for (std::int64_t sample = 0; sample < samples; ++sample)
        sound.push_back(SoundSample(start + sample));
    return audio.Write(start, samples, sound.data() + start, samples, AVIIF_KEYFRAME);
}

// The frames of a painter and WriteSound's sound laid out in a file, written to streams with
// WriteFrom instead of Write: by the kernel, or InKernel false, through memory.
class TCopySource {
public:
    TCopySource(const std::string& fileName, const TFramePainter& painter, bool inKernel)
        : InKernel(inKernel), FFrameSize(painter.FrameSize()) {
        // A cycle of the sound and more, so that a block starting anywhere in it is whole.
        TBytes data;
        for (std::int64_t sample = 0; sample < SoundBytes; ++sample)
            data.push_back(SoundSample(sample));
        for (int number = 0; number < 256; ++number) {
            const TBytes frame = painter.Frame(number);
            data.insert(data.end(), frame.begin(), frame.end());
        }
        TFileStream(fileName, fmCreate).WriteBuffer(data.data(), std::ssize(data));
        FFile = std::make_unique<TFileStream>(fileName, fmOpenRead);
    }

    TAviResult WriteFrame(TAviStream& video, std::int64_t position) {
        const std::int64_t frame = SoundBytes + position % 256 * FFrameSize;
        return video.WriteFrom(position, 1, *FFile, {{frame, FFrameSize}}, AVIIF_KEYFRAME);
    }

    // As WriteSound, the samples in two spans.
    TAviResult WriteSound(TAviStream& audio, TBytes& sound, std::int64_t samples) {
        const std::int64_t start = static_cast<std::int64_t>(sound.size());
        for (std::int64_t sample = 0; sample < samples; ++sample)
            sound.push_back(SoundSample(start + sample));
        const std::int64_t first = samples / 2;
        const std::vector<TFileSpan> spans = {{start % 256, first},
                                              {(start + first) % 256, samples - first}};
        return audio.WriteFrom(start, samples, *FFile, spans, AVIIF_KEYFRAME);
    }

    const bool InKernel;

private:
    static constexpr std::int64_t SoundBytes = 256 + 4096;
    const std::int64_t FFrameSize;
    std::unique_ptr<TFileStream> FFile;
};

// A file with a video stream of the painter's frames at 10 per second and, WithSound, a sound
// stream; no streams when the file or a stream cannot be made.
struct TVideoFile {
    std::unique_ptr<TAviFile> File;
    TAviStream* Video = nullptr;
    TAviStream* Audio = nullptr;
};

TVideoFile CreateVideoFile(const std::string& fileName, const TFramePainter& painter,
                           const TAviFileSettings& settings = {}, bool withSound = false) {
    TVideoFile result;
    TAviResult error = AVIERR_OK;
    result.File = CreateAviFile(fileName, settings, error);
    if (!result.File) return result;
    const auto createStream = [&](const TAviStreamInfo& info, const TBytes& format) {
        TAviStream* stream = result.File->CreateStream(info, error);
        const bool formatted =
            stream && stream->SetFormat(0, format.data(),
                                        static_cast<std::int64_t>(format.size())) == AVIERR_OK;
        return formatted ? stream : nullptr;
    };
    result.Video = createStream(VideoInfo(10, 1), painter.Format());
    if (withSound) {
        result.Audio = createStream(SoundInfo(), SoundFormat());
        if (!result.Audio) result.Video = nullptr;
    }
    return result;
}

// What a player shows at each position up to the last frame written: the frame written there,
// or the one before for an empty frame.
std::vector<TRgb> ShownColours(const TFramePainter& painter,
                               const std::vector<std::int64_t>& positions) {
    std::vector<TRgb> shown;
    for (std::size_t frame = 0; frame < positions.size(); ++frame) {
        const std::int64_t next =
            frame + 1 < positions.size() ? positions[frame + 1] : positions[frame] + 1;
        shown.resize(static_cast<std::size_t>(next),
                     painter.Colour(static_cast<int>(positions[frame] % 256)));
    }
    return shown;
}

// What writing a file gave: the result of each frame's write (with its sound's), then Close's.
struct TWriteResults {
    std::vector<TAviResult> Writes;
    TAviResult Close = AVIERR_ERROR;
};

// Writes the painter's frames at Positions to a file whose RIFFs take up to RiffLimit bytes;
// with Sound, each frame is followed by a block of sound, which is added to Sound. With Source
// the data is copied from there.
TWriteResults WriteFrames(const std::string& fileName, const TFramePainter& painter,
                          std::int64_t riffLimit, const std::vector<std::int64_t>& positions,
                          TBytes* sound = nullptr, TCopySource* source = nullptr) {
    TWriteResults results;
    TAviFileSettings settings;
    settings.RiffLimit = riffLimit;
    settings.CopyInKernel = !source || source->InKernel;
    const TVideoFile file = CreateVideoFile(fileName, painter, settings, sound != nullptr);
    if (!file.Video) return results;
    for (const std::int64_t position : positions) {
        TAviResult result = source ? source->WriteFrame(*file.Video, position)
                                   : WriteFrame(*file.Video, painter, position);
        const std::int64_t samples = 799 + position % 3;
        if (result == AVIERR_OK && sound)
            result = source ? source->WriteSound(*file.Audio, *sound, samples)
                            : WriteSound(*file.Audio, *sound, samples);
        results.Writes.push_back(result);
    }
    results.Close = file.File->Close();
    return results;
}

std::vector<std::int64_t> Consecutive(std::int64_t count) {
    std::vector<std::int64_t> positions(static_cast<std::size_t>(count));
    for (std::int64_t position = 0; position < count; ++position)
        positions[static_cast<std::size_t>(position)] = position;
    return positions;
}

// While it lives, files may not grow past Size bytes, as on a full disk: a write that would
// take a file further fails (and does not end the process, as it would by default).
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(std::int64_t size) {
        getrlimit(RLIMIT_FSIZE, &FSaved);
        FSavedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = FSaved;
        limit.rlim_cur = static_cast<rlim_t>(size);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &FSaved);
        std::signal(SIGXFSZ, FSavedHandler);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit FSaved{};
    void (*FSavedHandler)(int) = SIG_DFL;
};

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
            // Frames go through the queued stream, as the recorder writes them.
            const std::unique_ptr<TAviStream> video = MakeQueuedStream(*plain);
            const TBytes format = painter.Format();
            ASSERT_EQ(video->SetFormat(0, format.data(), static_cast<std::int64_t>(format.size())),
                      AVIERR_OK);
            for (int position : {0, 2, 3, 5})
                ASSERT_EQ(WriteFrame(*video, painter, position), AVIERR_OK);
            ASSERT_EQ(video->Flush(), AVIERR_OK);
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
        EXPECT_EQ(ChunkList(layout.Riffs.at(0)), chunks);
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

// The recorder's frames are written on the queued stream's thread: what it is given lands in
// the file in order, what it holds is let go once written, and a wrong position is refused at
// once.
TEST(QueuedStream, WritesWhatItHoldsInOrderAndLetsItGo) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string fileName = folder.filePath("queued.avi").toStdString();
    const TFramePainter painter(24);
    std::vector<std::weak_ptr<const TBytes>> held;
    {
        const TVideoFile file = CreateVideoFile(fileName, painter);
        ASSERT_NE(file.Video, nullptr);
        const std::unique_ptr<TAviStream> video = MakeQueuedStream(*file.Video);
        // The caller's copy of a held frame is gone at once.
        const auto writeHeld = [&](std::int64_t position) {
            auto frame = std::make_shared<const TBytes>(painter.Frame(static_cast<int>(position)));
            held.push_back(frame);
            const void* bytes = frame->data();
            const auto size = static_cast<std::int64_t>(frame->size());
            return video->WriteHeld(position, 1, std::move(frame), bytes, size, AVIIF_KEYFRAME);
        };
        struct Step {
            const char* what;
            std::function<TAviResult()> call;
            TAviResult expected;
        };
        const std::vector<Step> steps = {
            {"frame 0, copied", [&] { return WriteFrame(*video, painter, 0); }, AVIERR_OK},
            {"frame 2, held", [&] { return writeHeld(2); }, AVIERR_OK},
            {"frame 3, empty", [&] { return video->Write(3, 1, nullptr, 0, 0); }, AVIERR_OK},
            {"frame 5, held", [&] { return writeHeld(5); }, AVIERR_OK},
            {"frame 4, before the end", [&] { return writeHeld(4); }, AVIERR_BADPARAM},
            {"frame 5 again", [&] { return WriteFrame(*video, painter, 5); }, AVIERR_BADPARAM},
            {"bytes missing", [&] { return video->Write(6, 1, nullptr, 10, 0); }, AVIERR_BADPARAM},
            {"flushing", [&] { return video->Flush(); }, AVIERR_OK},
            {"a frame after the flush", [&] { return writeHeld(6); }, AVIERR_BADHANDLE},
        };
        for (const Step& step : steps)
            EXPECT_EQ(step.call(), step.expected) << step.what;
        EXPECT_EQ(file.Video->Info().dwLength, 6u);
        for (const auto& frame : held)
            EXPECT_TRUE(frame.expired()) << "a frame still held after the flush";
        ASSERT_EQ(file.File->Close(), AVIERR_OK);
    }
    EXPECT_EQ(Probe(folder, fileName, "v").at("nb_frames"), "6");
    ExpectFrames(DecodeShownFrames(folder, fileName, "10"),
                 {painter.Colour(0), painter.Colour(0), painter.Colour(2), painter.Colour(2),
                  painter.Colour(2), painter.Colour(5)});
    ExpectIndexedChunks(ReadAviLayout(fileName));
}

namespace {

// A stream whose writes wait until they are let through, then take a moment each; it notes
// the positions written.
class TSlowStream final : public TAviStream {
public:
    TAviResult SetFormat(std::int64_t, const void*, std::int64_t) override { return AVIERR_OK; }
    TAviResult Write(std::int64_t start, std::int64_t, const void*, std::int64_t,
                     std::uint32_t) override {
        std::unique_lock lock(FLock);
        FChanged.wait(lock, [this] { return FOpen; });
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        lock.lock();
        Written.push_back(start);
        return AVIERR_OK;
    }
    TAviResult WriteFrom(std::int64_t, std::int64_t, TFileStream&, const std::vector<TFileSpan>&,
                         std::uint32_t) override {
        return AVIERR_UNSUPPORTED;
    }
    const TAviStreamInfo& Info() const override { return FInfo; }

    void Open() {
        {
            std::lock_guard guard(FLock);
            FOpen = true;
        }
        FChanged.notify_all();
    }
    std::vector<std::int64_t> Written; // read once the queue is flushed

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    bool FOpen = false;
    TAviStreamInfo FInfo;
};

} // namespace

// A write that takes long does not hold up the caller until a few frames wait, and no more
// than a few are held however slow the file is.
TEST(QueuedStream, HoldsAFewFramesWhileTheFileIsSlow) {
    TSlowStream slow;
    const std::unique_ptr<TAviStream> video = MakeQueuedStream(slow);
    std::atomic<int> alive = 0;
    const auto writeHeld = [&](std::int64_t position) {
        ++alive;
        static const std::uint8_t byte = 0;
        const std::shared_ptr<const void> frame(&byte, [&](const void*) { --alive; });
        return video->WriteHeld(position, 1, frame, &byte, 1, AVIIF_KEYFRAME);
    };
    // The first write waits in the file: three more are taken meanwhile.
    for (std::int64_t position = 0; position < 4; ++position)
        ASSERT_EQ(writeHeld(position), AVIERR_OK);
    EXPECT_EQ(alive, 4);
    slow.Open();
    int mostAlive = 0;
    for (std::int64_t position = 4; position < 40; ++position) {
        ASSERT_EQ(writeHeld(position), AVIERR_OK);
        mostAlive = std::max(mostAlive, alive.load());
    }
    EXPECT_LE(mostAlive, 4) << "the queue holds four frames";
    EXPECT_EQ(video->Flush(), AVIERR_OK);
    EXPECT_EQ(alive, 0);
    std::vector<std::int64_t> expected(40);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(slow.Written, expected);
}

// A failed write comes back from a later call and from the flush; what was queued after it is
// let go.
TEST(QueuedStream, AFailedWriteComesBackLater) {
    const TSmallFileSystem disk("4k");
    if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs of our own (needs root)";
    disk.Fill();
    const TFramePainter painter(24);
    const TVideoFile full = CreateVideoFile(disk.FilePath("full.avi"), painter);
    ASSERT_NE(full.Video, nullptr);
    const std::unique_ptr<TAviStream> video = MakeQueuedStream(*full.Video);
    TAviResult first = AVIERR_OK;
    int position = 0;
    for (; position < 100 && first == AVIERR_OK; ++position)
        first = WriteFrame(*video, painter, position);
    EXPECT_EQ(first, AVIERR_FILEWRITE);
    EXPECT_LT(position, 100);
    EXPECT_EQ(video->Flush(), AVIERR_FILEWRITE);
    EXPECT_EQ(full.File->WriteError(), std::make_error_code(std::errc::no_space_on_device));
    EXPECT_EQ(full.File->Close(), AVIERR_FILEWRITE);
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
    codec.fccHandler = MakeFourCC('N', 'O', 'N', 'E');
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
    const TSmallFileSystem disk("4k");
    if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs of our own (needs root)";
    disk.Fill();
    const TFramePainter painter(24);
    const TVideoFile full = CreateVideoFile(disk.FilePath("full.avi"), painter);
    ASSERT_NE(full.Video, nullptr);
    EXPECT_EQ(WriteFrame(*full.Video, painter, 0), AVIERR_FILEWRITE);
    EXPECT_EQ(full.File->Close(), AVIERR_FILEWRITE);
}

// Sound blocks after each frame, of odd sizes too, whose chunks take a pad byte.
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
    TAviStreamInfo audioInfo = SoundInfo();
    audioInfo.szName = "Microphone";
    TAviStream* audio = file->CreateStream(audioInfo, error);
    ASSERT_EQ(error, AVIERR_OK);

    const TFramePainter painter(24);
    const TBytes videoFormat = painter.Format();
    ASSERT_EQ(
        video->SetFormat(0, videoFormat.data(), static_cast<std::int64_t>(videoFormat.size())),
        AVIERR_OK);
    const TBytes waveFormat = SoundFormat();
    ASSERT_EQ(audio->SetFormat(0, waveFormat.data(), static_cast<std::int64_t>(waveFormat.size())),
              AVIERR_OK);

    TBytes sound;
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_EQ(WriteFrame(*video, painter, frame), AVIERR_OK);
        ASSERT_EQ(WriteSound(*audio, sound, 799 + frame), AVIERR_OK);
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
    EXPECT_EQ(
        ChunkList(layout.Riffs.at(0)),
        (std::vector<std::string>{picture, "01wb:799", picture, "01wb:800", picture, "01wb:801"}));
    EXPECT_EQ(layout.MainHeader[mhStreams], 2u);
    EXPECT_EQ(layout.MainHeader[mhTotalFrames], 3u);
}

// Past the RIFF limit a file continues in RIFFs 'AVIX'. The limits here take a few frames per
// RIFF (the headers take most of the first), and a long gap fills whole RIFFs with empty frames.
TEST(AviFile, ContinuesInAvixRiffsPastTheLimit) {
    std::vector<std::int64_t> positions;
    for (std::int64_t frame = 0, position = 0; frame < 24; ++frame) {
        positions.push_back(position);
        position += frame == 12 ? 1500 : 1 + frame % 3;
    }
    const std::int64_t length = positions.back() + 1;
    const TFramePainter painter(24);
    struct Case {
        bool withSound;
        std::int64_t riffLimit;
    };
    for (const Case& c : std::vector<Case>{{false, 10000}, {true, 14000}}) {
        SCOPED_TRACE(c.withSound ? "with sound" : "without sound");
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const std::string fileName = folder.filePath("long.avi").toStdString();
        TBytes sound;
        const TWriteResults results =
            WriteFrames(fileName, painter, c.riffLimit, positions, c.withSound ? &sound : nullptr);
        EXPECT_EQ(results.Writes, std::vector<TAviResult>(positions.size(), AVIERR_OK));
        EXPECT_EQ(results.Close, AVIERR_OK);

        const auto fields = Probe(folder, fileName, "v");
        EXPECT_EQ(fields.at("nb_streams"), c.withSound ? "2" : "1");
        EXPECT_EQ(fields.at("r_frame_rate"), "10/1");
        EXPECT_EQ(fields.at("nb_frames"), std::to_string(length));
        EXPECT_EQ(fields.at("duration"), QString::number(length / 10.0, 'f', 6).toStdString());
        ExpectFrames(DecodeShownFrames(folder, fileName, "10"), ShownColours(painter, positions));
        if (c.withSound) {
            EXPECT_EQ(Decode(folder, fileName, "a", "-f u8"),
                      std::string(sound.begin(), sound.end()));
        }

        const TAviLayout layout = ReadAviLayout(fileName);
        ExpectIndexedChunks(layout);
        ExpectRiffsWithin(layout, c.riffLimit);
        EXPECT_GE(layout.Riffs.size(), 5u);
        EXPECT_TRUE(std::any_of(layout.Riffs.begin(), layout.Riffs.end(), [](const TAviRiff& riff) {
            return std::all_of(riff.MoviChunks.begin(), riff.MoviChunks.end(),
                               [](const TAviChunk& chunk) { return chunk.Size == 0; });
        })) << "a RIFF of empty frames only";
        EXPECT_EQ(layout.ExtendedTotalFrames, length);
        const std::size_t firstRiffFrames = StreamChunks(layout.Riffs.at(0), 0).size();
        EXPECT_GT(firstRiffFrames, 0u);
        EXPECT_EQ(layout.MainHeader[mhTotalFrames], firstRiffFrames);
    }
}

// Each RIFF takes chunks while they, their pad bytes and their index entries fit: a limit of the
// size of a full RIFF takes as many chunks there, one byte less one less. That holds for a RIFF
// that starts with the same chunk whatever the limit: the first, and with frames alone (all of a
// size) the others too. With sound, the first RIFF ends in a sound chunk of odd size.
TEST(AviFile, RiffsFillUpToTheLimit) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const TFramePainter painter(24);
    const std::vector<std::int64_t> positions = Consecutive(16);
    struct Case {
        bool withSound;
        std::size_t riff;
        std::int64_t riffLimit;
        std::size_t chunks;
    };
    std::vector<Case> cases;
    for (const auto& [withSound, riffLimit] : {std::pair{false, 10000}, std::pair{true, 12000}}) {
        const std::string measuredName = folder.filePath("measured.avi").toStdString();
        TBytes sound;
        ASSERT_EQ(
            WriteFrames(measuredName, painter, riffLimit, positions, withSound ? &sound : nullptr)
                .Close,
            AVIERR_OK);
        const TAviLayout measured = ReadAviLayout(measuredName);
        ASSERT_GE(measured.Riffs.size(), 3u);
        for (std::size_t riff = 0; riff < (withSound ? 1u : 2u); ++riff) {
            const TAviRiff& full = measured.Riffs[riff];
            ASSERT_FALSE(full.MoviChunks.empty()) << "RIFF " << riff;
            cases.push_back({withSound, riff, full.Size, full.MoviChunks.size()});
            cases.push_back({withSound, riff, full.Size - 1, full.MoviChunks.size() - 1});
        }
        if (withSound) {
            EXPECT_EQ(measured.Riffs[0].MoviChunks.back().Size % 2, 1u);
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.withSound ? "with sound, " : "") << "RIFF " << c.riff
                                        << ", limit " << c.riffLimit);
        const std::string fileName = folder.filePath("limited.avi").toStdString();
        TBytes sound;
        EXPECT_EQ(
            WriteFrames(fileName, painter, c.riffLimit, positions, c.withSound ? &sound : nullptr)
                .Close,
            AVIERR_OK);
        const TAviLayout layout = ReadAviLayout(fileName);
        ExpectIndexedChunks(layout);
        ExpectRiffsWithin(layout, c.riffLimit);
        EXPECT_EQ(layout.Riffs.at(c.riff).MoviChunks.size(), c.chunks);
        EXPECT_EQ(Probe(folder, fileName, "v").at("nb_frames"), "16");
    }
}

// A file has at most as many RIFFs as a super index has entries (256): a write that needs more
// is refused whole, and the file ends with the frames before.
TEST(AviFile, StopsWholeAtTheLastRiffTheIndexesHold) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string fileName = folder.filePath("full.avi").toStdString();
    const TFramePainter painter(24);
    // A few frames per RIFF: 256 RIFFs take far fewer frames than these.
    std::vector<std::int64_t> positions = Consecutive(2000);
    const std::vector<std::int64_t> refusedGaps = {
        std::int64_t{1} << 32, // past the 32 bits of a stream length
        1000000,               // more empty frames than 256 RIFFs take
    };
    positions.insert(positions.begin(), refusedGaps.begin(), refusedGaps.end());
    const TWriteResults results = WriteFrames(fileName, painter, 8000, positions);
    EXPECT_EQ(results.Close, AVIERR_OK);
    const auto frames = std::count(results.Writes.begin(), results.Writes.end(), AVIERR_OK);
    ASSERT_GT(frames, 0);
    ASSERT_LT(frames, 2000);
    std::vector<TAviResult> expected(positions.size(), AVIERR_BADSIZE);
    std::fill_n(expected.begin() + 2, frames, AVIERR_OK);
    EXPECT_EQ(results.Writes, expected);

    const TAviLayout layout = ReadAviLayout(fileName);
    ExpectIndexedChunks(layout);
    ExpectRiffsWithin(layout, 8000);
    EXPECT_EQ(layout.Riffs.size(), 256u);
    EXPECT_EQ(Probe(folder, fileName, "v").at("nb_frames"), std::to_string(frames));
    ExpectFrames(DecodeShownFrames(folder, fileName, "10"),
                 ShownColours(painter, Consecutive(frames)));
}

// Data copied from a file, by the kernel or through memory, makes the same file as data
// written from memory: chunks with their pad bytes, gaps, indexes and RIFFs past the limit.
TEST(AviFile, CopiedDataMakesTheSameFileAsWrittenData) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const TFramePainter painter(24);
    const std::vector<std::int64_t> positions = {0, 1, 2, 5, 6, 9, 10, 11, 12, 30, 31, 32};
    const auto contents = [](const QString& fileName) {
        QFile file(fileName);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QString writtenName = folder.filePath("written.avi");
    TBytes writtenSound;
    ASSERT_EQ(
        WriteFrames(writtenName.toStdString(), painter, 10000, positions, &writtenSound).Close,
        AVIERR_OK);
    ASSERT_GT(ReadAviLayout(writtenName.toStdString()).Riffs.size(), 2u);
    const QByteArray written = contents(writtenName);

    for (const bool inKernel : {true, false}) {
        SCOPED_TRACE(inKernel ? "in the kernel" : "through memory");
        TCopySource source(folder.filePath("source").toStdString(), painter, inKernel);
        const QString copiedName = folder.filePath("copied.avi");
        TBytes copiedSound;
        const TWriteResults results =
            WriteFrames(copiedName.toStdString(), painter, 10000, positions, &copiedSound, &source);
        EXPECT_EQ(results.Writes, std::vector<TAviResult>(positions.size(), AVIERR_OK));
        EXPECT_EQ(results.Close, AVIERR_OK);
        EXPECT_EQ(copiedSound, writtenSound);
        EXPECT_TRUE(contents(copiedName) == written);
    }
}

// A write that fails halfway, as on a full disk, leaves the file readable with every frame
// before it, in the first RIFF as in a later one, whether the frames come from memory or are
// copied from a file.
TEST(AviFile, AFailedWriteKeepsTheFramesBefore) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const TFramePainter painter(24);
    const std::vector<std::int64_t> positions = Consecutive(16);
    const std::string measuredName = folder.filePath("measured.avi").toStdString();
    ASSERT_EQ(WriteFrames(measuredName, painter, 10000, positions).Close, AVIERR_OK);
    const TAviLayout measured = ReadAviLayout(measuredName);
    std::vector<TAviChunk> chunks;
    for (const TAviRiff& riff : measured.Riffs)
        chunks.insert(chunks.end(), riff.MoviChunks.begin(), riff.MoviChunks.end());
    ASSERT_EQ(chunks.size(), positions.size());
    // Frame 1 lies in the first RIFF, frame 12 in a later one.
    const std::size_t firstRiffFrames = StreamChunks(measured.Riffs.at(0), 0).size();
    ASSERT_TRUE(firstRiffFrames > 1 && firstRiffFrames <= 12) << firstRiffFrames;

    TCopySource kernelCopy(folder.filePath("kernel.source").toStdString(), painter, true);
    TCopySource bufferedCopy(folder.filePath("buffered.source").toStdString(), painter, false);
    for (const auto& [failing, source] :
         std::vector<std::pair<std::size_t, TCopySource*>>{{1, nullptr},
                                                           {12, nullptr},
                                                           {1, &kernelCopy},
                                                           {12, &kernelCopy},
                                                           {12, &bufferedCopy}}) {
        SCOPED_TRACE(testing::Message() << "failing frame " << failing << ", "
                                        << (!source            ? "from memory"
                                            : source->InKernel ? "copied in the kernel"
                                                               : "copied through memory"));
        const std::string fileName = folder.filePath("cut.avi").toStdString();
        const TAviChunk& cut = chunks[failing];
        TWriteResults results;
        {
            const TFileSizeLimit fullDisk(cut.Position + 8 + cut.Size / 2);
            results = WriteFrames(fileName, painter, 10000, positions, nullptr, source);
        }
        std::vector<TAviResult> expected(positions.size(), AVIERR_FILEWRITE);
        std::fill_n(expected.begin(), failing, AVIERR_OK);
        EXPECT_EQ(results.Writes, expected);
        EXPECT_EQ(results.Close, AVIERR_OK);

        const auto written = static_cast<std::int64_t>(failing);
        EXPECT_EQ(Probe(folder, fileName, "v").at("nb_frames"), std::to_string(written));
        ExpectFrames(DecodeShownFrames(folder, fileName, "10"),
                     ShownColours(painter, Consecutive(written)));
        ExpectIndexedChunks(ReadAviLayout(fileName));
    }
}
