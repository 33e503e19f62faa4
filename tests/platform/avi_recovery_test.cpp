// SPDX-License-Identifier: GPL-3.0-or-later
// Reading back the recorder's temporary AVI file after a kill: the file as the writer left it
// while open, cut anywhere, with the key frames of its journal.
#include "platform/avi/avi_file_settings.h"
#include "platform/avi/avi_read_stream.h"
#include "platform/avi/avi_save.h"

#include "avi_test_files.h"
#include "media_tools.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstring>
#include <filesystem>
#include <functional>

using namespace vidmora;

namespace {

constexpr std::uint32_t Compressed = MakeFourCC('X', 'V', 'I', 'D'); // not every frame a key

// The frames the journal calls key frames; the others depend on those before.
bool IsKey(int position) {
    return position == 0 || position == 4 || position == 9;
}

// Writes Frames (Positions - 1 positions: the empty last one is never written) into a file of
// the codec Handler (0: uncompressed) and calls Abandoned while the file is still open, as a
// kill would leave it; then closes it.
void WriteRecording(const std::string& fileName, std::uint32_t handler, std::int64_t riffLimit,
                    bool durable, const std::function<void()>& abandoned) {
    TAviFileSettings settings;
    settings.Durable = durable;
    settings.RiffLimit = riffLimit;
    TAviResult error = AVIERR_OK;
    const std::unique_ptr<TAviFile> file = CreateAviFile(fileName, settings, error);
    ASSERT_NE(file, nullptr);
    TAviStreamInfo info;
    info.fccType = streamtypeVIDEO;
    info.fccHandler = handler;
    info.dwRate = FramesPerSecond;
    info.dwScale = 1;
    info.rcFrame = {0, 0, FrameWidth, FrameHeight};
    info.szName = "Screen";
    TAviStream* video = file->CreateStream(info, error);
    ASSERT_NE(video, nullptr);
    TBytes format = FrameFormat();
    std::memcpy(format.data() + 16, &handler, sizeof handler); // biCompression
    ASSERT_EQ(video->SetFormat(0, format.data(), std::ssize(format)), AVIERR_OK);
    for (const int position : Frames) {
        const TBytes frame = Frame(position);
        ASSERT_EQ(video->Write(position, 1, frame.data(), std::ssize(frame),
                               IsKey(position) ? AVIIF_KEYFRAME : 0),
                  AVIERR_OK);
    }
    abandoned();
    EXPECT_EQ(file->Close(), AVIERR_OK);
    EXPECT_FALSE(std::filesystem::exists(KeyJournalName(fileName)))
        << "Close removes the journal; a file that is not durable has none";
}

// Where the journal's last record puts the last chunk: its header's offset and its size.
std::pair<std::int64_t, std::uint32_t> LastChunk(const std::string& journalName) {
    const TBytes journal = ReadBytes(journalName);
    EXPECT_GE(journal.size(), std::size_t{KeyJournalRecordSize});
    const std::uint8_t* record = journal.data() + journal.size() - KeyJournalRecordSize;
    std::int64_t offset = 0;
    std::uint32_t size = 0;
    std::memcpy(&offset, record, sizeof offset);
    std::memcpy(&size, record + 8, sizeof size);
    return {offset, size};
}

void Cut(const std::string& fileName, std::int64_t size) {
    std::filesystem::resize_file(fileName, static_cast<std::uintmax_t>(size));
}

std::unique_ptr<TAviReadStream> OpenRecovered(const std::string& fileName, TAviResult& error) {
    error = AVIERR_ERROR;
    return TAviReadStream::OpenRecovered(fileName, error);
}

} // namespace

// Position by position, the frames of a file killed while it was written come back: the empty
// ones too, key frames as the journal notes them, or as the codec tells without it; a chunk
// torn by the cut is left out.
TEST(AviRecovery, ReadsTheFramesOfAKilledWriter) {
    enum TCut { Nothing, InsideTheLastChunk, InsideItsHeader };
    struct Case {
        const char* what;
        std::uint32_t handler;
        std::int64_t riffLimit;
        bool journal;
        TCut cut;
    };
    constexpr std::int64_t OneRiff = std::int64_t{1} << 30, SeveralRiffs = 8 * 1024;
    const std::vector<Case> cases = {
        {"compressed, with the journal", Compressed, OneRiff, true, Nothing},
        {"compressed, the journal lost", Compressed, OneRiff, false, Nothing},
        {"uncompressed, the journal lost", 0, OneRiff, false, Nothing},
        {"in several RIFFs", 0, SeveralRiffs, true, Nothing},
        {"torn inside the last chunk", Compressed, OneRiff, true, InsideTheLastChunk},
        {"torn inside the last chunk's header", Compressed, SeveralRiffs, true, InsideItsHeader},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        const std::string writing = folder.filePath("writing.avi").toStdString();
        const std::string killed = folder.filePath("killed.avi").toStdString();
        WriteRecording(writing, c.handler, c.riffLimit, true, [&] {
            std::filesystem::copy_file(writing, killed);
            if (c.journal)
                std::filesystem::copy_file(KeyJournalName(writing), KeyJournalName(killed));
        });
        if (c.cut != Nothing) {
            const auto [offset, size] = LastChunk(KeyJournalName(killed));
            Cut(killed, c.cut == InsideTheLastChunk ? offset + 8 + size / 2 : offset + 4);
        }
        const int length = c.cut == Nothing ? Frames.back() + 1 : Frames.back();

        TAviResult error = AVIERR_OK;
        const std::unique_ptr<TAviReadStream> stream = OpenRecovered(killed, error);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(error, AVIERR_OK);
        EXPECT_EQ(stream->Info().dwLength, static_cast<std::uint32_t>(length));
        EXPECT_EQ(stream->Info().fccHandler, c.handler);
        EXPECT_EQ(stream->Info().szName, "Screen");
        // A video that ends in empty positions ends on its last frame once more, where that is
        // a key frame: players show no frame through empty positions at the end.
        int lastFrame = length - 1;
        while (!HasFrame(lastFrame))
            --lastFrame;
        const bool endsOnKey =
            lastFrame < length - 1 && (c.journal ? IsKey(lastFrame) : c.handler == 0);
        for (int position = 0; position < length; ++position) {
            TBytes data;
            std::uint32_t flags = 0xFFFF;
            ASSERT_EQ(stream->Read(position, 1, data, flags), AVIERR_OK) << position;
            if (endsOnKey && position == length - 1) {
                EXPECT_TRUE(data == Frame(lastFrame)) << position;
                EXPECT_EQ(flags, AVIIF_KEYFRAME) << position;
                continue;
            }
            if (!HasFrame(position)) {
                EXPECT_TRUE(data.empty()) << position;
                EXPECT_EQ(flags, 0u) << position;
                continue;
            }
            EXPECT_TRUE(data == Frame(position)) << position;
            const bool key = c.journal ? IsKey(position) : c.handler == 0;
            EXPECT_EQ(flags, key ? AVIIF_KEYFRAME : 0u) << position;
        }

        // Saved as a recording that ended well, it is a file players read.
        if (c.handler != 0) continue;
        const std::string saved = folder.filePath("saved.avi").toStdString();
        ASSERT_EQ(SaveAvi(saved, {}, {stream.get()}, {nullptr}), AVIERR_OK);
        EXPECT_EQ(ProbeStream(saved, "v").at("nb_frames"), std::to_string(length));
    }
}

TEST(AviRecovery, RefusesWhatHoldsNoFrame) {
    QTemporaryDir folder;
    const std::string writing = folder.filePath("writing.avi").toStdString();
    const std::string killed = folder.filePath("killed.avi").toStdString();
    std::int64_t firstChunk = 0;
    WriteRecording(writing, Compressed, std::int64_t{1} << 30, true, [&] {
        std::filesystem::copy_file(writing, killed);
        std::memcpy(&firstChunk, ReadBytes(KeyJournalName(writing)).data(), sizeof firstChunk);
    });
    struct Case {
        const char* what;
        std::int64_t size;
        TAviResult expected;
    };
    // Each cut shortens the file the case before left.
    for (const Case& c :
         std::vector<Case>{{"cut before the first chunk", firstChunk, AVIERR_NODATA},
                           {"cut inside the header list", 100, AVIERR_BADFORMAT},
                           {"empty", 0, AVIERR_BADFORMAT}}) {
        SCOPED_TRACE(c.what);
        Cut(killed, c.size);
        TAviResult error = AVIERR_OK;
        EXPECT_EQ(OpenRecovered(killed, error), nullptr);
        EXPECT_EQ(error, c.expected);
    }
    const std::string wave = folder.filePath("sound.wav").toStdString();
    WriteBytes(wave, WaveFile(PcmFormat(TWaveFormatKind::WaveFormatEx), Sound(100)));
    TAviResult error = AVIERR_OK;
    EXPECT_EQ(OpenRecovered(wave, error), nullptr);
    EXPECT_EQ(error, AVIERR_BADFORMAT);
    EXPECT_EQ(OpenRecovered(folder.filePath("missing.avi").toStdString(), error), nullptr);
    EXPECT_EQ(error, AVIERR_FILEOPEN);
}

// A durable file that was closed is the very file the writer makes without it, and opens as
// with Open, key frames from its index.
TEST(AviRecovery, AWholeFileOpensAsWithOpen) {
    QTemporaryDir folder;
    const std::string durable = folder.filePath("durable.avi").toStdString();
    const std::string plain = folder.filePath("plain.avi").toStdString();
    WriteRecording(durable, Compressed, 8 * 1024, true, [] {});
    WriteRecording(plain, Compressed, 8 * 1024, false, [] {});
    EXPECT_TRUE(ReadBytes(durable) == ReadBytes(plain));
    TAviResult error = AVIERR_OK;
    const std::unique_ptr<TAviReadStream> opened = TAviReadStream::Open(durable, error);
    ASSERT_NE(opened, nullptr);
    const std::unique_ptr<TAviReadStream> recovered = OpenRecovered(durable, error);
    ASSERT_NE(recovered, nullptr);
    EXPECT_EQ(recovered->Info().dwLength, opened->Info().dwLength);
    EXPECT_EQ(recovered->Info().dwRate, opened->Info().dwRate);
    EXPECT_EQ(recovered->Format(), opened->Format());
    for (std::int64_t position = 0; position < opened->Info().dwLength; ++position) {
        TBytes expected, data;
        std::uint32_t expectedFlags = 0, flags = 0;
        ASSERT_EQ(opened->Read(position, 1, expected, expectedFlags), AVIERR_OK);
        ASSERT_EQ(recovered->Read(position, 1, data, flags), AVIERR_OK);
        EXPECT_EQ(data, expected) << position;
        EXPECT_EQ(flags, expectedFlags) << position;
        EXPECT_EQ(flags, HasFrame(static_cast<int>(position)) && IsKey(static_cast<int>(position))
                             ? AVIIF_KEYFRAME
                             : 0u)
            << position;
    }
}
