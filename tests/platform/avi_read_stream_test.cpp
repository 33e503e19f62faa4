// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/avi/avi_open_errors.h"
#include "platform/avi/avi_read_stream.h"

#include "avi_test_files.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <iterator>
#include <sys/stat.h>

using namespace vidmora;

namespace {

// Renames every chunk Id of the file to 'JUNK', which readers skip. The frames' pattern holds
// no chunk id.
void HideChunks(const std::string& fileName, const std::string& id) {
    // The replacement has the length of the id, so no byte moves and the offsets and sizes stored
    // elsewhere in the file still hold.
    TBytes bytes = ReadBytes(fileName);
    // copy_n returns the position after the four bytes written, so the next search starts there; a
    // search that finds nothing returns the end and stops the loop. An id that is absent leaves
    // the file as it was.
    for (auto at = bytes.begin();
         (at = std::search(at, bytes.end(), id.begin(), id.end())) != bytes.end();)
        at = std::copy_n("JUNK", 4, at);
    WriteBytes(fileName, bytes);
}

// Checks with EXPECT, since the ASSERT macros return without a value and work only in void
// functions. A failed Open therefore still comes back as null, and callers assert on the pointer
// before they use it.
std::unique_ptr<TAviReadStream> OpenStream(const std::string& fileName) {
    TAviResult error = AVIERR_ERROR;
    std::unique_ptr<TAviReadStream> stream = TAviReadStream::Open(fileName, error);
    EXPECT_EQ(error, AVIERR_OK) << fileName;
    return stream;
}

} // namespace

// Every way of finding the chunks gives the same frames: the index of plain AVI files, the
// indexes of OpenDML files that continue in RIFFs 'AVIX', and the 'movi' lists themselves.
TEST(AviReadStream, FindsTheFramesThroughEveryKindOfIndex) {
    // A limit this low makes the few small test frames spill into further RIFFs; the search for
    // 'AVIX' below confirms that they did.
    TAviFileSettings severalRiffs;
    severalRiffs.RiffLimit = 8 * 1024;
    struct Case {
        const char* what;
        TAviFileSettings settings;
        std::vector<std::string> hiddenChunks;
    };
    // Hiding 'idx1' alone takes the index from a plain file. The OpenDML file loses 'indx' too,
    // else the stream's super index would still lead to the frames. Ids that begin with 'ix' do
    // not match 'indx' and keep their names, so a walk through 'movi' has to tell such chunks from
    // frames.
    const std::vector<Case> cases = {
        {"a plain AVI file", {}, {}},
        {"a plain AVI file without index", {}, {"idx1"}},
        {"an OpenDML file", severalRiffs, {}},
        {"an OpenDML file without indexes", severalRiffs, {"idx1", "indx"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const std::string fileName = folder.filePath("frames.avi").toStdString();
        ASSERT_TRUE(WriteVideoFile(fileName, Frames, Positions, c.settings));
        for (const std::string& id : c.hiddenChunks)
            HideChunks(fileName, id);
        // Read again after the hiding, so this looks at the very bytes the stream opens. 'AVIX'
        // must be there in the cases with the low limit and absent in the others; otherwise an
        // OpenDML case could pass while testing a plain file.
        const TBytes bytes = ReadBytes(fileName);
        const std::string avix = "AVIX";
        EXPECT_EQ(std::search(bytes.begin(), bytes.end(), avix.begin(), avix.end()) != bytes.end(),
                  c.settings.RiffLimit == severalRiffs.RiffLimit);

        const std::unique_ptr<TAviReadStream> stream = OpenStream(fileName);
        ASSERT_NE(stream, nullptr);
        const TAviStreamInfo& info = stream->Info();
        EXPECT_EQ(info.fccType, streamtypeVIDEO);
        EXPECT_EQ(info.fccHandler, 0u);
        EXPECT_EQ(info.dwRate, FramesPerSecond);
        EXPECT_EQ(info.dwScale, 1u);
        EXPECT_EQ(info.dwLength, static_cast<std::uint32_t>(Positions));
        // In AVI a sample size of 0 means that each chunk is one sample of its own size, as with
        // video frames.
        EXPECT_EQ(info.dwSampleSize, 0u);
        EXPECT_EQ(info.dwQuality, 7500u);
        EXPECT_EQ(info.rcFrame, (TRect{0, 0, FrameWidth, FrameHeight}));
        EXPECT_EQ(info.szName, "Screen");
        EXPECT_EQ(stream->Format(), FrameFormat());

        TBytes data;
        for (int position = 0; position < Positions; ++position) {
            // A value no result has, so the checks below fail if Read leaves the flags untouched.
            // That matters most at positions without a frame, where 0 is expected.
            std::uint32_t flags = 0xFFFF;
            ASSERT_EQ(stream->Read(position, 1, data, flags), AVIERR_OK) << position;
            // A position without a frame is no error: it reads as empty data without the key-frame
            // flag. The buffer is shared by all positions, so Read must also clear what the frame
            // before left in it.
            EXPECT_EQ(data, HasFrame(position) ? Frame(position) : TBytes()) << position;
            EXPECT_EQ(flags, HasFrame(position) ? AVIIF_KEYFRAME : 0u) << position;
        }
        std::uint32_t flags = 0;
        // Valid positions run from 0 to Positions - 1, so this is the first one past the end.
        EXPECT_EQ(stream->Read(Positions, 1, data, flags), AVIERR_BADPARAM);
        EXPECT_EQ(stream->Read(-1, 1, data, flags), AVIERR_BADPARAM);
    }
}

// Sound read by samples runs on from chunk to chunk, over empty chunks and chunks of a single
// sample, and stops at the stream's end.
TEST(AviReadStream, ReadsSoundAcrossChunks) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string fileName = folder.filePath("sound.avi").toStdString();
    // Together 4500 samples; the chunks start at samples 0, 1000, 1000, 1001 and 4000.
    const std::vector<int> chunkSamples = {1000, 0, 1, 2999, 500};
    const TBytes sound = Sound(4500);
    const TBytes format = PcmFormat(TWaveFormatKind::Extensible);
    {
        // The block ends the writer's life before the file is opened for reading.
        TAviResult error = AVIERR_OK;
        const std::unique_ptr<TAviFile> file = TAviFile::Create(fileName, error);
        ASSERT_NE(file, nullptr);
        TAviStreamInfo info;
        info.fccType = streamtypeAUDIO;
        // Rate over scale gives SampleRate samples per second; both carry the factor 2, the bytes
        // of a sample.
        info.dwScale = 2;
        info.dwRate = 2 * SampleRate;
        info.dwSampleSize = 2;
        info.szName = "Microphone";
        TAviStream* audio = file->CreateStream(info, error);
        ASSERT_NE(audio, nullptr);
        ASSERT_EQ(audio->SetFormat(0, format.data(), std::ssize(format)), AVIERR_OK);
        int start = 0;
        for (int samples : chunkSamples) {
            // Positions count samples, while the pointer and the size count bytes, two to a
            // sample. The write of 0 samples must succeed as well, and leaves start where it is.
            ASSERT_EQ(
                audio->Write(start, samples, sound.data() + 2 * start, 2 * samples, AVIIF_KEYFRAME),
                AVIERR_OK);
            start += samples;
        }
        ASSERT_EQ(file->Close(), AVIERR_OK);
    }

    const std::unique_ptr<TAviReadStream> stream = OpenStream(fileName);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->Info().fccType, streamtypeAUDIO);
    EXPECT_EQ(stream->Info().dwLength, 4500u);
    EXPECT_EQ(stream->Info().dwSampleSize, 2u);
    EXPECT_EQ(stream->Info().szName, "Microphone");
    EXPECT_EQ(stream->Format(), format);

    struct Range {
        std::int64_t start, samples, expectedSamples;
    };
    // {999, 2} takes the last sample of the first chunk, passes the empty one and ends with the
    // single sample at 1000. {1200, 3000} takes 2800 samples up to 4000 and 200 from the last
    // chunk. {4400, 500} finds only 100 before the end at 4500, which is a shorter read and no
    // error.
    for (const Range& range : std::vector<Range>{{0, 4500, 4500},
                                                 {0, 1000, 1000},
                                                 {999, 2, 2},
                                                 {1000, 1, 1},
                                                 {1000, 3000, 3000},
                                                 {1200, 3000, 3000},
                                                 {4400, 500, 100},
                                                 {4499, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << range.samples << " samples from " << range.start);
        TBytes data;
        std::uint32_t flags = 0;
        ASSERT_EQ(stream->Read(range.start, range.samples, data, flags), AVIERR_OK);
        EXPECT_EQ(data, TBytes(sound.begin() + 2 * range.start,
                               sound.begin() + 2 * (range.start + range.expectedSamples)));
        EXPECT_EQ(flags, AVIIF_KEYFRAME);
    }
    TBytes data;
    std::uint32_t flags = 0;
    // A read that starts at the end is refused, unlike one that merely runs past it; so is a read
    // of no samples.
    EXPECT_EQ(stream->Read(4500, 1, data, flags), AVIERR_BADPARAM);
    EXPECT_EQ(stream->Read(0, 0, data, flags), AVIERR_BADPARAM);
}

// The PCM sound of a WAV file becomes a stream of blocks, whatever the size of its format.
TEST(AviReadStream, OpensWaveFilesOfPcm) {
    struct Case {
        const char* what;
        TBytes format;
        TAviResult expected;
    };
    // Both float formats differ from valid PCM in one byte only: the low byte of the format tag,
    // or the first byte of the subformat, which follows 18 bytes of WAVEFORMATEX, 2 of valid bits
    // and 4 of channel mask. A refusal can thus come only from the kind of sample.
    TBytes floats = PcmFormat(TWaveFormatKind::WaveFormatEx);
    floats[0] = 3; // WAVE_FORMAT_IEEE_FLOAT
    TBytes extensibleFloats = PcmFormat(TWaveFormatKind::Extensible);
    extensibleFloats[24] = 3; // KSDATAFORMAT_SUBTYPE_IEEE_FLOAT
    const std::vector<Case> cases = {
        {"PCMWAVEFORMAT", PcmFormat(TWaveFormatKind::PcmWaveFormat), AVIERR_OK},
        {"WAVEFORMATEX", PcmFormat(TWaveFormatKind::WaveFormatEx), AVIERR_OK},
        {"WAVEFORMATEXTENSIBLE", PcmFormat(TWaveFormatKind::Extensible), AVIERR_OK},
        {"floats", floats, AVIERR_UNSUPPORTED},
        {"floats in a WAVEFORMATEXTENSIBLE", extensibleFloats, AVIERR_UNSUPPORTED},
    };
    const TBytes sound = Sound(1001);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const std::string fileName = folder.filePath("sound.wav").toStdString();
        WriteBytes(fileName, WaveFile(c.format, sound));
        TAviResult error = AVIERR_ERROR;
        const std::unique_ptr<TAviReadStream> stream = TAviReadStream::Open(fileName, error);
        EXPECT_EQ(error, c.expected);
        if (c.expected != AVIERR_OK) continue;
        ASSERT_NE(stream, nullptr);
        const TAviStreamInfo& info = stream->Info();
        EXPECT_EQ(info.fccType, streamtypeAUDIO);
        EXPECT_EQ(info.dwScale, 2u);
        EXPECT_EQ(info.dwRate, 2 * SampleRate);
        EXPECT_EQ(info.dwSampleSize, 2u);
        EXPECT_EQ(info.dwLength, 1001u);
        // The format comes back byte for byte in the size the file has, not brought to a common
        // structure.
        EXPECT_EQ(stream->Format(), c.format);
        TBytes data;
        std::uint32_t flags = 0;
        ASSERT_EQ(stream->Read(0, 1001, data, flags), AVIERR_OK);
        EXPECT_EQ(data, sound);
    }
}

TEST(AviReadStream, RefusesFilesItCannotRead) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string videoFile = folder.filePath("video.avi").toStdString();
    ASSERT_TRUE(WriteVideoFile(videoFile, Frames, Positions));
    const TBytes video = ReadBytes(videoFile);

    TBytes truncated(video.begin(), video.begin() + std::ssize(video) * 2 / 3);
    // The size of the index's first entry, which is a frame's, made to reach past 'movi'.
    TBytes badIndex = video;
    const std::string idx1 = "idx1";
    const auto index = std::search(badIndex.begin(), badIndex.end(), idx1.begin(), idx1.end());
    ASSERT_NE(index, badIndex.end());
    // Past the 8 bytes of the chunk header, an entry holds id, flags, offset and size, 4 bytes
    // each, so the size starts at 12. It becomes 0x7F7F7F7F, about 2 GB.
    std::fill_n(index + 8 + 12, 4, 0x7F);

    int files = 0;
    // Numbered names keep the files apart, as all of them are written before the first is opened.
    // They have no extension, so only the content can tell what they are.
    const auto fileWith = [&](const TBytes& bytes) {
        const std::string fileName = folder.filePath(QString::number(++files)).toStdString();
        WriteBytes(fileName, bytes);
        return fileName;
    };
    struct Case {
        const char* what;
        std::string fileName;
        TAviResult expected;
    };
    const std::string text = "Not a video.\n";
    // Opening a pipe for reading normally blocks until a writer comes, and none does here: a
    // reader that waited would hang the test instead of failing it.
    const std::string fifo = folder.filePath("pipe.avi").toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The expected errors tell the stages apart: AVIERR_FILEOPEN for what is no readable regular
    // file, REGDB_E_CLASSNOTREG for content that is neither AVI nor WAV, AVIERR_BADFORMAT for a
    // known form with broken or missing parts, and AVIERR_NODATA for a sound AVI structure without
    // streams.
    const std::vector<Case> cases = {
        {"a missing file", folder.filePath("missing.avi").toStdString(), AVIERR_FILEOPEN},
        {"a folder", folder.path().toStdString(), AVIERR_FILEOPEN},
        {"a pipe, not waited on", fifo, AVIERR_FILEOPEN},
        {"an empty file", fileWith({}), REGDB_E_CLASSNOTREG},
        {"a text file", fileWith(TBytes(text.begin(), text.end())), REGDB_E_CLASSNOTREG},
        {"a RIFF file of another form", fileWith(List("RIFF", "RMID", {Chunk("data", {1, 2})})),
         REGDB_E_CLASSNOTREG},
        {"a truncated AVI file", fileWith(truncated), AVIERR_BADFORMAT},
        {"an AVI file whose index reaches past its chunks", fileWith(badIndex), AVIERR_BADFORMAT},
        {"an AVI file without streams",
         fileWith(
             List("RIFF", "AVI ",
                  {List("LIST", "hdrl", {Chunk("avih", TBytes(56))}), List("LIST", "movi", {})})),
         AVIERR_NODATA},
        {"a WAV file without sound",
         fileWith(List("RIFF", "WAVE", {Chunk("fmt ", PcmFormat(TWaveFormatKind::WaveFormatEx))})),
         AVIERR_BADFORMAT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts as success, so a refusal that sets no error fails the check.
        TAviResult error = AVIERR_OK;
        EXPECT_EQ(TAviReadStream::Open(c.fileName, error), nullptr);
        EXPECT_EQ(error, c.expected);
    }
}
