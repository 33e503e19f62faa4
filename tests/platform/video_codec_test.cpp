// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/avi/avi_read_stream.h"
#include "platform/avi/avi_save.h"
#include "platform/avi/codec_dialog_hooks.h"
#include "platform/avi/icm.h"

#include "avi_test_files.h"
#include "media_tools.h"
#include "small_file_system.h"
#include "test_codec.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <thread>

using namespace vidmora;

namespace {

// Runs the video codecs through the ICM calls and through whole saves, then reads the files back
// to see what was stored. The early tests cover listing, dialogs and accepted formats; the later
// ones compress frames, mostly through MakeCompressedStream, in the order SetFormat, Write at
// rising positions, Flush and Close. Where a delay, a failure or a full queue must happen on
// demand, a TTestCodec is installed under a code of its own, so the outcome does not depend on a
// real encoder. Installed codecs and dialog hooks live outside the tests, which therefore take
// them away again.
std::intptr_t Query(std::uint32_t fourCC, const BITMAPINFOHEADER& input) {
    HIC codec = ICOpen(ICTYPE_VIDEO, fourCC, ICMODE_QUERY);
    EXPECT_NE(codec, nullptr) << FourCCText(fourCC);
    const std::intptr_t answer = ICCompressQuery(codec, &input, nullptr);
    ICClose(codec);
    return answer;
}

// Reads exactly four characters, so the text must have at least that many. The first becomes the
// lowest byte: "MSVC" gives 0x4356534D.
std::uint32_t Code(const char* text) {
    return mmioFOURCC(text[0], text[1], text[2], text[3]);
}

} // namespace

TEST(VideoCodecs, AreListedInOrderAndDescribeThemselves) {
    EXPECT_EQ(mmioFOURCC('M', 'S', 'V', 'C'), 0x4356534Du);
    std::vector<std::string> listed;
    ICINFO info;
    // ICInfo takes a plain index here and returns false past the last codec, which ends the loop.
    // The order of the list is therefore the order of the indexes.
    for (std::uint32_t i = 0; ICInfo(ICTYPE_VIDEO, i, info); ++i)
        listed.push_back(FourCCText(info.fccHandler));
    EXPECT_EQ(listed, (std::vector<std::string>{"H264", "ULRG", "MJPG", "ZMBV", "FFV1", "HFYU",
                                                "FMP4", "MPNG", "MSVC", "AV01", "VP90"}));
    EXPECT_FALSE(ICInfo(mmioFOURCC('a', 'u', 'd', 'c'), 0, info));
    EXPECT_EQ(ICOpen(ICTYPE_VIDEO, Code("NONE"), ICMODE_QUERY), nullptr);

    HIC codec = ICOpen(ICTYPE_VIDEO, Code("MSVC"), ICMODE_QUERY);
    ASSERT_NE(codec, nullptr);
    // Fills the structure with junk first, so a field that ICGetInfo leaves alone cannot pass by
    // still holding the values from the loop above.
    std::memset(&info, 0xAB, sizeof info);
    // Six 4-byte fields, then 16 + 128 + 128 characters of two bytes each: 24 + 544 = 568.
    EXPECT_EQ(ICGetInfo(codec, &info, sizeof info), 568u);
    EXPECT_EQ(info.dwSize, 568u);
    EXPECT_EQ(info.fccType, ICTYPE_VIDEO);
    EXPECT_EQ(info.fccHandler, Code("MSVC"));
    EXPECT_EQ(IcText(info.szName, 16), "MS Video 1");
    EXPECT_EQ(IcText(info.szDescription, 128), "Microsoft Video 1");
    EXPECT_EQ(IcText(info.szDriver, 128), "libavcodec msvideo1");
    // Every codec has an About box; only H.264 has settings.
    EXPECT_TRUE(ICQueryAbout(codec));
    EXPECT_FALSE(ICQueryConfigure(codec));
    EXPECT_EQ(ICConfigure(codec, nullptr), ICERR_UNSUPPORTED);
    EXPECT_EQ(ICSendMessage(codec, 0x4000, 0, 0), ICERR_UNSUPPORTED);
    ICClose(codec);
    codec = ICOpen(ICTYPE_VIDEO, Code("H264"), ICMODE_QUERY);
    EXPECT_TRUE(ICQueryConfigure(codec));
    ICClose(codec);
}

// The program shows the codecs' dialogs: a codec hands them what to show and keeps the answer.
TEST(VideoCodecs, HandTheirDialogsWhatToShowAndKeepTheChoice) {
    HIC codec = ICOpen(ICTYPE_VIDEO, Code("H264"), ICMODE_QUERY);
    ASSERT_NE(codec, nullptr);
    // Without the program's dialogs nothing shows, yet the codec still has both.
    SetCodecDialogHooks({});
    EXPECT_EQ(ICAbout(codec, nullptr), ICERR_OK);
    EXPECT_EQ(ICConfigure(codec, nullptr), ICERR_OK);

    TCodecAbout about;
    std::vector<TCodecPresetChoice> offered;
    // The hook below captures this by reference, so changing it between calls changes what the
    // next ICConfigure is told. An empty optional stands for a cancelled dialog.
    std::optional<std::string> answer = "ultrafast";
    SetCodecDialogHooks({[&](const TCodecAbout& shown, QWidget*) { about = shown; },
                         [&](const TCodecPresetChoice& choice, QWidget*) {
                             offered.push_back(choice);
                             return answer;
                         }});
    EXPECT_EQ(ICAbout(codec, nullptr), ICERR_OK);
    EXPECT_EQ(about.Name, "H.264");
    EXPECT_EQ(about.Description, "H.264 / AVC (x264)");
    EXPECT_EQ(about.FourCC, "H264");
    EXPECT_TRUE(about.Encoder.starts_with("libx264 ")) << about.Encoder;
    EXPECT_NE(about.Encoder.find(" (libavcodec "), std::string::npos) << about.Encoder;

    EXPECT_EQ(ICConfigure(codec, nullptr), ICERR_OK);
    answer.reset(); // cancelled
    EXPECT_EQ(ICConfigure(codec, nullptr), ICERR_OK);
    // Gives back the preset that was chosen at the start, so the test leaves the codec's choice as
    // it found it.
    answer = "superfast";
    EXPECT_EQ(ICConfigure(codec, nullptr), ICERR_OK);
    ICClose(codec);
    // Each offer shows the choice made before it. The first has the initial superfast, the second
    // the ultrafast just picked, and the third still ultrafast because the cancelled dialog
    // changed nothing.
    ASSERT_EQ(offered.size(), 3u);
    EXPECT_EQ(offered[0].Name, "H.264");
    EXPECT_EQ(offered[0].Presets, (std::vector<std::string>{"ultrafast", "superfast", "veryfast",
                                                            "faster", "fast", "medium"}));
    EXPECT_EQ(offered[0].Chosen, "superfast");
    EXPECT_EQ(offered[1].Chosen, "ultrafast");
    EXPECT_EQ(offered[2].Chosen, "ultrafast");

    // A codec without settings never asks.
    codec = ICOpen(ICTYPE_VIDEO, Code("MSVC"), ICMODE_QUERY);
    EXPECT_EQ(ICConfigure(codec, nullptr), ICERR_UNSUPPORTED);
    EXPECT_EQ(offered.size(), 3u);
    ICClose(codec);
    // The hooks refer to locals of this test, so they must be cleared before it returns.
    SetCodecDialogHooks({});
}

TEST(VideoCodecs, AcceptWhatTheirEncodersTake) {
    struct Case {
        const char* codec;
        BITMAPINFOHEADER input;
        bool accepted;
    };
    // A well-formed header whose pixels are already compressed, to show that size and depth alone
    // do not decide the answer.
    BITMAPINFOHEADER compressed = DibHeader(640, 480, 24);
    compressed.biCompression = Code("MJPG");
    BITMAPINFOHEADER topDown = DibHeader(640, 480, 32);
    // A negative height marks a DIB whose rows run from top to bottom.
    topDown.biHeight = -480;
    const std::vector<Case> cases = {
        // Chroma at half the size: even sizes only.
        {"H264", DibHeader(640, 480, 32), true},
        {"H264", DibHeader(301, 201, 32), false},
        {"H264", DibHeader(302, 202, 8), true},
        {"MJPG", DibHeader(301, 200, 24), false},
        {"FMP4", DibHeader(300, 201, 16), false},
        // Lossless codecs and the default codec take any size and depth.
        {"FFV1", DibHeader(301, 201, 16), true},
        {"ULRG", DibHeader(301, 201, 24), true},
        {"HFYU", DibHeader(301, 201, 8), true},
        {"ZMBV", DibHeader(301, 201, 8), true},
        {"MPNG", DibHeader(1, 1, 32), true},
        {"MSVC", DibHeader(301, 201, 8), true},
        {"MSVC", DibHeader(301, 201, 32), true},
        // Only uncompressed bottom-up frames of the four depths.
        {"MSVC", compressed, false},
        {"FFV1", topDown, false},
        {"FFV1", DibHeader(640, 480, 4), false},
        {"FFV1", DibHeader(0, 480, 32), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Query(Code(c.codec), c.input), c.accepted ? ICERR_OK : ICERR_BADFORMAT)
            << c.codec << " " << c.input.biWidth << "x" << c.input.biHeight << "x"
            << c.input.biBitCount;
    // The Query helper takes a reference and cannot pass a null header, so this case opens the
    // codec itself. A missing header gets the same answer as an unsuitable one.
    HIC codec = ICOpen(ICTYPE_VIDEO, Code("FFV1"), ICMODE_QUERY);
    EXPECT_EQ(ICCompressQuery(codec, nullptr, nullptr), ICERR_BADFORMAT);
    ICClose(codec);
}

// Each codec compresses a recording with gaps in a save; ffmpeg reads it back.
TEST(VideoCodecs, CompressARecordingInASave) {
    struct Case {
        const char* codec;
        const char* ffmpegName;
        bool lossless; // lossy codecs cannot keep this noise-like pattern; the recording tests
                       // check them on screen content
    };
    QTemporaryDir folder;
    const std::string videoFile = folder.filePath("video.avi").toStdString();
    // The source has a frame only at the positions where HasFrame is true. The others are gaps,
    // which every codec below has to carry over into its own file.
    ASSERT_TRUE(WriteVideoFile(videoFile, Frames, Positions));
    for (const Case& c : std::vector<Case>{{"H264", "h264", false},
                                           {"ULRG", "utvideo", true},
                                           {"FFV1", "ffv1", true},
                                           {"ZMBV", "zmbv", true},
                                           {"MJPG", "mjpeg", false},
                                           {"HFYU", "huffyuv", true},
                                           {"MPNG", "png", true},
                                           {"FMP4", "mpeg4", false},
                                           {"MSVC", "msvideo1", false}}) {
        TAviResult error = AVIERR_OK;
        // Opened anew for each codec, so every save starts from a fresh stream.
        const std::unique_ptr<TAviReadStream> video = TAviReadStream::Open(videoFile, error);
        ASSERT_NE(video, nullptr);
        TAviCompressOptions options;
        options.fccType = streamtypeVIDEO;
        options.fccHandler = Code(c.codec);
        options.dwQuality = 10000;
        options.dwKeyFrameEvery = 4;
        options.dwFlags = 12;
        const std::string target = folder.filePath(QString(c.codec) + ".avi").toStdString();
        ASSERT_EQ(SaveAvi(target, {}, {video.get()}, {&options}), AVIERR_OK) << c.codec;

        const TAllowedMessage allowed =
            std::string(c.codec) == "MJPG" ? TAllowedMessage::MotionJpeg : TAllowedMessage::None;
        const auto probe = ProbeStream(target, "v", allowed);
        EXPECT_EQ(probe.at("codec_name"), c.ffmpegName);
        EXPECT_EQ(probe.at("nb_frames"), std::to_string(Positions)) << c.codec;
        // The fps filter runs at the recording's own rate and fills each gap with the frame before
        // it, so the raw output has one picture per position and can be indexed by position *
        // FrameSize.
        const std::string shown =
            Decode(target, "v", "-vf fps=10 -f rawvideo -pix_fmt bgr24", allowed);
        // Every position, the empty ones repeating the frame before: the last one too, as the
        // key frame of the interval (positions 0, 4, 8, 12) falls on it.
        int frame = 0;
        const int shownPositions = Positions;
        // Must stop the test on a mismatch, because the loop below reads from shown by pointer and
        // would run past the end of a shorter output.
        ASSERT_EQ(shown.size(), static_cast<std::size_t>(shownPositions * FrameSize)) << c.codec;
        for (int position = 0; position < shownPositions && c.lossless; ++position) {
            // Remembers the last position that had a frame. At the gap at position 3, for example,
            // the picture expected is the latest one before it. Lossy codecs skip the whole loop
            // and have only their output size checked.
            if (HasFrame(position)) frame = position;
            const TBytes expected = DecodedFrame(frame);
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(),
                                   reinterpret_cast<const std::uint8_t*>(shown.data()) +
                                       position * FrameSize))
                << c.codec << " position " << position;
        }

        // The first frame is a key frame in the index; skipped positions stay empty.
        const std::unique_ptr<TAviReadStream> saved = TAviReadStream::Open(target, error);
        ASSERT_NE(saved, nullptr);
        BITMAPINFOHEADER format;
        // The stream's format is a block of bytes that begins with this header. Copying it out
        // avoids reading the structure through a pointer that may not be aligned for it.
        std::memcpy(&format, saved->Format().data(), sizeof format);
        EXPECT_EQ(format.biCompression, Code(c.codec));
        std::vector<std::uint8_t> data;
        std::uint32_t flags = 0;
        ASSERT_EQ(saved->Read(0, 1, data, flags), AVIERR_OK);
        EXPECT_EQ(flags, AVIIF_KEYFRAME) << c.codec;
        // Position 3 is a gap in the source. It must read back as no data with a successful
        // result, not as an error or a repeated frame.
        ASSERT_EQ(saved->Read(3, 1, data, flags), AVIERR_OK);
        EXPECT_TRUE(data.empty()) << c.codec;
    }
}

namespace {

// A file with one stream compressed by a test codec, for Writes of 32 x 16 frames at 24 bits.
struct TCompressedFile {
    // The order of the members matters. Name is built from Folder, so Folder comes first.
    // Destruction runs the other way: Stream goes before the File it writes into, and the folder
    // is deleted last, when nothing uses the file any more.
    QTemporaryDir Folder;
    std::string Name;
    std::unique_ptr<TAviFile> File;
    std::unique_ptr<TAviStream> Stream;
    TBytes Pixels = Frame(0);

    // In the file FileName, by default one of its own.
    explicit TCompressedFile(std::uint32_t fourCC, const std::string& fileName = {})
        : Name(fileName.empty() ? Folder.filePath("test.avi").toStdString() : fileName) {
        TAviResult error = AVIERR_OK;
        File = TAviFile::Create(Name, error);
        TAviStreamInfo info;
        info.fccType = streamtypeVIDEO;
        info.fccHandler = fourCC;
        info.dwScale = 1;
        info.dwRate = 10;
        TAviStream* plain = File->CreateStream(info, error);
        TAviCompressOptions options;
        options.fccHandler = fourCC;
        Stream = MakeCompressedStream(*plain, options, error);
        const TBytes format = FrameFormat();
        // A constructor cannot use the ASSERT macros, which return from the function, so a failure
        // here is recorded and the test goes on.
        EXPECT_EQ(Stream->SetFormat(0, format.data(), static_cast<std::int64_t>(format.size())),
                  AVIERR_OK);
    }
    TAviResult Write(int position) {
        // Every write passes the same picture and the key frame flag. What tells the frames apart
        // in the file is the position that the test codec stores as its packet.
        return Stream->Write(position, 1, Pixels.data(), static_cast<std::int64_t>(Pixels.size()),
                             AVIIF_KEYFRAME);
    }
};

} // namespace

// An encoder that gives its packets out late still has each one land at its frame's position,
// and the empty positions at the end stay part of the stream.
TEST(CompressedStream, KeepsThePositionsOfFramesThatComeOutLate) {
    // Declared before the file, so the stream is destroyed first and the codec is removed only
    // after that.
    const TInstalledCodec installed(std::make_shared<TTestCodec>(Code("TDLY")));
    installed.Codec->Delay = 2;
    TCompressedFile file(Code("TDLY"));
    // The gaps make a late packet easy to misplace. With two frames held back, the packet for
    // position 0 comes out when position 4 goes in, so it must be stored under the position it was
    // given with, not the current one.
    const std::vector<int> written = {0, 1, 4, 5, 6, 9};
    for (int position : written)
        ASSERT_EQ(file.Write(position), AVIERR_OK);
    // No data and zero bytes make an empty position. Going from 9 to 11 leaves 10 empty as well,
    // and the stream becomes 12 positions long.
    ASSERT_EQ(file.Stream->Write(11, 1, nullptr, 0, 0), AVIERR_OK);
    EXPECT_EQ(file.Write(11), AVIERR_BADPARAM); // not before the stream's end
    // The last two frames, 6 and 9, are still inside the encoder here. The flush has to bring them
    // out before the file is closed.
    ASSERT_EQ(file.Stream->Flush(), AVIERR_OK);
    ASSERT_EQ(file.File->Close(), AVIERR_OK);

    TAviResult error = AVIERR_OK;
    const std::unique_ptr<TAviReadStream> saved = TAviReadStream::Open(file.Name, error);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->Info().dwLength, 12u);
    for (std::int64_t position = 0; position < 12; ++position) {
        std::vector<std::uint8_t> data;
        std::uint32_t flags = 0;
        ASSERT_EQ(saved->Read(position, 1, data, flags), AVIERR_OK);
        if (std::find(written.begin(), written.end(), position) == written.end()) {
            EXPECT_TRUE(data.empty()) << position;
            continue;
        }
        // Starts at a value that no position can have, so a match can only come from the packet's
        // own bytes.
        std::int64_t holds = -1;
        ASSERT_EQ(data.size(), sizeof holds) << position;
        std::memcpy(&holds, data.data(), sizeof holds);
        EXPECT_EQ(holds, position);
        // The flags come from the encoder and travel with their packet. Positions 0, 4 and 6 are
        // key frames while 1, 5 and 9 are not, although every write asked for one.
        EXPECT_EQ(flags, position % 2 == 0 ? AVIIF_KEYFRAME : 0u) << position;
    }
}

// A codec that fails is reported by a later write or by the flush, and nothing after it is
// written.
TEST(CompressedStream, ReportsACodecThatFails) {
    const TInstalledCodec installed(std::make_shared<TTestCodec>(Code("TBAD")));
    installed.Codec->FailAtFrame = 2;
    TCompressedFile file(Code("TBAD"));
    TAviResult first = AVIERR_OK;
    // Compression runs behind the writes, so the failure at frame 2 may show up several writes
    // later or not before the flush. The loop stops at the first error, and the check below takes
    // whichever call reported it.
    for (int position = 0; position < 10 && first == AVIERR_OK; ++position)
        first = file.Write(position);
    const TAviResult flushed = file.Stream->Flush();
    EXPECT_EQ(first == AVIERR_OK ? flushed : first, AVIERR_COMPRESSOR);
    EXPECT_EQ(flushed, AVIERR_COMPRESSOR);
    // Position 20 lies beyond every position tried so far, so the refusal comes from the failed
    // stream and not from the order of positions.
    EXPECT_EQ(file.Write(20), AVIERR_BADHANDLE);
    ASSERT_EQ(file.File->Close(), AVIERR_OK);
    TAviResult error = AVIERR_OK;
    const std::unique_ptr<TAviReadStream> saved = TAviReadStream::Open(file.Name, error);
    ASSERT_NE(saved, nullptr);
    // Frames 0 and 1 were compressed before the failure at frame 2, and they stay readable.
    EXPECT_EQ(saved->Info().dwLength, 2u);

    // A codec that is not there.
    installed.Codec->Present = false;
    TAviResult made = AVIERR_OK;
    TAviCompressOptions options;
    options.fccHandler = Code("TBAD");
    EXPECT_EQ(MakeCompressedStream(*file.Stream, options, made), nullptr);
    EXPECT_EQ(made, AVIERR_NOCOMPRESSOR);
}

// A libav encoder that refuses its settings says why in the diagnostic log, in libav's words;
// the log is the user's alone.
TEST(CompressedStream, AnEncodersFailureIsLoggedInLibavsWords) {
    QTemporaryDir state;
    const QByteArray stateBefore = qgetenv("XDG_STATE_HOME");
    // Sends the diagnostic log to a folder of this test, so the text read below was written by
    // this failure alone. The old value is put back at the end.
    qputenv("XDG_STATE_HOME", state.path().toLocal8Bit());
    QTemporaryDir folder;
    TAviResult result = AVIERR_OK;
    const std::unique_ptr<TAviFile> file =
        TAviFile::Create(folder.filePath("refused.avi").toStdString(), result);
    ASSERT_NE(file, nullptr);
    TAviStreamInfo info;
    info.fccType = streamtypeVIDEO;
    info.fccHandler = Code("FMP4");
    info.dwScale = 1;
    info.dwRate = 100000; // MPEG-4 Part 2 takes no time base finer than 1/65535
    TAviStream* plain = file->CreateStream(info, result);
    TAviCompressOptions options;
    options.fccHandler = Code("FMP4");
    const std::unique_ptr<TAviStream> stream = MakeCompressedStream(*plain, options, result);
    ASSERT_NE(stream, nullptr);
    const TBytes format = FrameFormat();
    const TBytes pixels = Frame(0);
    // The encoder may refuse its settings at any of three steps: setting the format, the first
    // write or the flush. Each step runs only if the one before succeeded, so result keeps the
    // first error.
    result = stream->SetFormat(0, format.data(), std::ssize(format));
    if (result == AVIERR_OK)
        result = stream->Write(0, 1, pixels.data(), std::ssize(pixels), AVIIF_KEYFRAME);
    if (result == AVIERR_OK) result = stream->Flush();
    EXPECT_EQ(result, AVIERR_COMPRESSOR);

    const std::string log = state.filePath("vidmora/vidmora.log").toStdString();
    std::ifstream in(log);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(text.find("libav: avcodec_open2: Invalid argument"), std::string::npos) << text;
    EXPECT_NE(text.find("timebase"), std::string::npos) << text; // the encoder's own message
    // Compares the whole permission set, so any access for the group or for others fails the test,
    // as does an execute bit.
    EXPECT_EQ(std::filesystem::status(log).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    qputenv("XDG_STATE_HOME", stateBefore);
}

// A full disk is told apart from a failing codec, with the system's reason.
TEST(CompressedStream, TellsAFullDiskFromAFailingCodec) {
    const TInstalledCodec installed(std::make_shared<TTestCodec>(Code("TFUL")));
    struct Case {
        const char* what;
        std::string fileName; // empty: a file of its own
        int failAtFrame;
        TAviResult expected;
        std::error_code reason;
    };
    // A failing codec must leave the file's own write error empty, which is what the default error
    // code stands for.
    std::vector<Case> cases{{"the codec fails", "", 2, AVIERR_COMPRESSOR, {}}};
    const TSmallFileSystem disk("4k");
    disk.Fill();
    // The second case needs the small file system. Where it could not be mounted, only the codec's
    // failure is tested.
    if (disk.Mounted())
        cases.push_back({"the disk is full", disk.FilePath("full.avi"), -1, AVIERR_FILEWRITE,
                         std::make_error_code(std::errc::no_space_on_device)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both cases share one codec, so this is set before each file is made. Frames count from
        // 0, so -1 matches none and leaves the disk as the only cause of failure.
        installed.Codec->FailAtFrame = c.failAtFrame;
        TCompressedFile file(Code("TFUL"), c.fileName);
        TAviResult first = AVIERR_OK;
        for (int position = 0; position < 10 && first == AVIERR_OK; ++position)
            first = file.Write(position);
        const TAviResult flushed = file.Stream->Flush();
        EXPECT_EQ(first == AVIERR_OK ? flushed : first, c.expected);
        EXPECT_EQ(flushed, c.expected);
        EXPECT_EQ(file.File->WriteError(), c.reason);
    }
}

namespace {

// A video stream of File for Codec's frames, played at Rate frames a second.
TAviStream* CreateCodecStream(TAviFile& file, const char* codec, std::uint32_t rate) {
    TAviStreamInfo info;
    info.fccType = streamtypeVIDEO;
    info.fccHandler = Code(codec);
    // The frame rate is dwRate / dwScale, so with a scale of 1 the rate is in whole frames a
    // second.
    info.dwScale = 1;
    info.dwRate = rate;
    TAviResult error = AVIERR_OK;
    return file.CreateStream(info, error);
}

} // namespace

// However slowly frames come, each reaches the file within about a second: neither x264 nor a
// codec with frame threads holds one back until the next comes.
TEST(CompressedStream, AFrameReachesTheFileWithoutWaitingForTheNext) {
    for (const char* codec : {"H264", "ULRG"}) {
        SCOPED_TRACE(codec);
        QTemporaryDir folder;
        const std::string name = folder.filePath("slow.avi").toStdString();
        TAviResult error = AVIERR_OK;
        const std::unique_ptr<TAviFile> file = TAviFile::Create(name, error);
        TAviStream* plain = CreateCodecStream(*file, codec, 1);
        TAviCompressOptions options;
        options.fccHandler = Code(codec);
        // Tells the compressor that frames are a second apart, in step with the stream's rate of 1
        // and the pauses between the writes below.
        options.FrameIntervalMs = 1000;
        const std::unique_ptr<TAviStream> stream = MakeCompressedStream(*plain, options, error);
        ASSERT_NE(stream, nullptr);
        const TBytes format = FrameFormat();
        ASSERT_EQ(stream->SetFormat(0, format.data(), std::ssize(format)), AVIERR_OK);
        for (int position = 0; position < 3; ++position) {
            if (position > 0) std::this_thread::sleep_for(std::chrono::seconds(1));
            const TBytes frame = Frame(position);
            ASSERT_EQ(stream->Write(position, 1, frame.data(), std::ssize(frame), 0), AVIERR_OK);
        }
        // The last frame has no successor to push it out. It gets the promised second and 200 ms
        // to spare.
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        // The file is still open for writing and has not been finished by Close, so it is opened
        // as a recovered one. Flushing first would push out any held frame and hide the delay
        // being tested.
        const std::unique_ptr<TAviReadStream> written = TAviReadStream::OpenRecovered(name, error);
        ASSERT_NE(written, nullptr) << error;
        EXPECT_GE(written->Info().dwLength, 3u);
        // The second condition keeps the reads inside the stream when the length check above has
        // failed without ending the test.
        for (std::int64_t position = 0; position < 3 && position < written->Info().dwLength;
             ++position) {
            std::vector<std::uint8_t> data;
            std::uint32_t flags = 0;
            ASSERT_EQ(written->Read(position, 1, data, flags), AVIERR_OK);
            EXPECT_FALSE(data.empty()) << position;
        }
        EXPECT_EQ(stream->Flush(), AVIERR_OK);
        EXPECT_EQ(file->Close(), AVIERR_OK);
    }
}

// The writer waits while the queue is full instead of growing it.
TEST(CompressedStream, WaitsWhileTheQueueIsFull) {
    const TInstalledCodec installed(std::make_shared<TTestCodec>(Code("TGAT")));
    // Closed before the stream exists, so the very first frame is held at the codec.
    installed.Codec->SetGate(false);
    TCompressedFile file(Code("TGAT"));
    // One frame at the codec and two waiting fill the queue.
    for (int position = 0; position < 3; ++position)
        ASSERT_EQ(file.Write(position), AVIERR_OK);
    // Written by the writer thread and read by this one while both run, hence atomic.
    std::atomic<bool> returned{false};
    std::thread writer([&] {
        EXPECT_EQ(file.Write(3), AVIERR_OK);
        returned = true;
    });
    // Gives the fourth write time to return if it is going to. A slow machine cannot make the
    // check below fail, since with the gate closed no place in the queue comes free.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(returned);
    // Must come before the join: the writer waits for a place in the queue, and none is freed
    // until the codec can go on.
    installed.Codec->SetGate(true);
    writer.join();
    EXPECT_TRUE(returned);
    EXPECT_EQ(file.Stream->Flush(), AVIERR_OK);
    ASSERT_EQ(file.File->Close(), AVIERR_OK);
    TAviResult error = AVIERR_OK;
    EXPECT_EQ(TAviReadStream::Open(file.Name, error)->Info().dwLength, 4u);
}

// Microsoft Video 1 codes blocks of 4 x 4: a frame of another size is padded with its last
// column and row, and the stream has the padded size.
TEST(VideoCodecs, TheDefaultCodecPadsFramesToWholeBlocks) {
    QTemporaryDir folder;
    const std::string name = folder.filePath("msvc.avi").toStdString();
    TAviResult error = AVIERR_OK;
    const std::unique_ptr<TAviFile> file = TAviFile::Create(name, error);
    TAviStream* plain = CreateCodecStream(*file, "MSVC", 10);
    TAviCompressOptions options;
    options.fccHandler = Code("MSVC");
    const std::unique_ptr<TAviStream> stream = MakeCompressedStream(*plain, options, error);
    ASSERT_NE(stream, nullptr);
    // 30 x 17 at 24 bits: the left half blue, the right half red.
    const BITMAPINFOHEADER format = DibHeader(30, 17, 24);
    ASSERT_EQ(stream->SetFormat(0, &format, sizeof format), AVIERR_OK);
    TBytes pixels(format.biSizeImage, 0);
    // DIB rows are padded to a multiple of four bytes: 30 pixels take 90 bytes, so a row is 92
    // long. All rows are alike, so it makes no difference that they are stored from the bottom up.
    const int stride = static_cast<int>(DibRowBytes(30, 24));
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 30; ++x)
            pixels[y * stride + x * 3 + (x < 16 ? 0 : 2)] = 0xF8; // blue | red
    for (int position = 0; position < 2; ++position)
        ASSERT_EQ(stream->Write(position, 1, pixels.data(), format.biSizeImage, AVIIF_KEYFRAME),
                  AVIERR_OK);
    ASSERT_EQ(stream->Flush(), AVIERR_OK);
    ASSERT_EQ(file->Close(), AVIERR_OK);

    const std::string decoded = Decode(name, "v", "-frames:v 1 -f rawvideo -pix_fmt rgb24");
    // 30 columns round up to 32 and 17 rows to 20, at three bytes a pixel.
    ASSERT_EQ(decoded.size(), 32u * 20u * 3u);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 32; ++x) {
            const auto* p =
                reinterpret_cast<const std::uint8_t*>(decoded.data()) + (y * 32 + x) * 3;
            const bool red = x >= 16; // the padding repeats the red last column
            // The decoded pixels are in red, green, blue order, the reverse of the input. The
            // tolerance of 8 covers a channel kept in five bits: 0xF8 becomes 31, which may come
            // back as 0xF8 or as 0xFF, 7 away.
            EXPECT_NEAR(p[0], red ? 0xF8 : 0, 8) << x << "," << y;
            EXPECT_NEAR(p[2], red ? 0 : 0xF8, 8) << x << "," << y;
        }
}
