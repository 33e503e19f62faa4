// SPDX-License-Identifier: GPL-3.0-or-later
// Recordings saved as Matroska and MP4 files: the video as recorded, the sound from the pipe
// microphone of the private sound server (8000 Hz, mono, 16 bits), on the private display.
#include "audio/wave_format.h"
#include "engine/recording_folder.h"
#include "media_tools.h"
#include "pipe_microphone.h"
#include "platform/avi/avi_file.h"
#include "platform/avi/media_container.h"
#include "recorder_fixture.h"
#include "test_window.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

using namespace vidmora;
using TBytes = std::vector<std::uint8_t>;

namespace {

const TRect Area{100, 100, 64, 32};
// 8000 samples a second of 2 bytes each, in one channel.
constexpr std::uint32_t MicBytesPerSecond = 16000;
constexpr double FrameSeconds = 0.02; // the recorder's 20 ms a frame
// A frame of the small area is at most this many NAL units: parameter sets, SEI, its slices.
constexpr long MostNalUnits = 8;

std::uint32_t Code(const char* text) {
    return MakeFourCC(text[0], text[1], text[2], text[3]);
}

// The types of the top-level boxes of an MP4 file, in their order.
std::vector<std::string> TopLevelBoxes(const std::string& fileName) {
    std::ifstream file(fileName, std::ios::binary);
    std::vector<std::string> boxes;
    unsigned char header[16];
    // Each box begins with a size of 4 bytes, highest byte first, and a type of 4 characters. The
    // loop ends when no whole header is left to read.
    while (file.read(reinterpret_cast<char*>(header), 8)) {
        std::uint64_t size =
            (std::uint64_t{header[0]} << 24) | (header[1] << 16) | (header[2] << 8) | header[3];
        std::uint64_t headerSize = 8;
        if (size == 1) { // a 64-bit size follows the type
            if (!file.read(reinterpret_cast<char*>(header + 8), 8)) break;
            // The bytes are joined from the highest down, and the header is now 16 bytes long: 4
            // for the marker 1, 4 for the type and 8 for the size.
            size = 0;
            for (int byte = 8; byte < 16; ++byte)
                size = size << 8 | header[byte];
            headerSize = 16;
        }
        // Added before the size is tested, so a last box that runs to the end of the file is
        // listed too.
        boxes.emplace_back(reinterpret_cast<char*>(header + 4), 4);
        // Also stops at a damaged size: the subtraction below is unsigned and would wrap around to
        // a huge skip.
        if (size < headerSize) break; // 0: up to the end of the file
        // The size includes the header: for a box of 32 bytes with 8 already read, 24 are skipped.
        file.seekg(static_cast<std::streamoff>(size - headerSize), std::ios::cur);
    }
    return boxes;
}

// The names in Folder, hidden ones too, one after the other.
std::string InFolder(const QString& folder) {
    // An empty folder gives an empty string. Hidden names are included so that temporary files
    // left behind are noticed.
    return QDir(folder)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
        .join(' ')
        .toStdString();
}

// A recorder of Area with H.264 while it records, into Target.
void RecordWithH264(TOrvane& recorder) {
    // Only sets the recorder up; the caller names the target and starts. A test that needs another
    // record type has to set it after this call.
    PrepareRecorder(recorder, Area);
    recorder.SetRecordType(CompressOnFly);
    recorder.SetSelectedCompressor(recorder.FindCompressor(Code("H264")));
}

// One container with what ffprobe should say about a file of that kind.
struct TContainerCase {
    // With its dot, so it can be appended to a file name; the names of the test cases leave the
    // dot out.
    const char* Extension;
    const char* FormatName; // as ffprobe names the demuxer that reads the file
    const char* SoundCodec;
    // Matroska does not say which speaker a PCM channel is for; ffmpeg guesses and says so.
    TAllowedMessage Allowed;
};

// GoogleTest finds this function by the argument's type and prints the extension instead of the
// bytes of the struct.
void PrintTo(const TContainerCase& each, std::ostream* out) {
    *out << each.Extension;
}

class ContainerRecording : public ::testing::TestWithParam<TContainerCase> {};

} // namespace

// The temporary AVI file is copied as the save starts, so that its packets can be compared.
TEST_P(ContainerRecording, KeepsTheRecordedVideoPacketsBesideTheSound) {
    REQUIRE_DISPLAY();
    REQUIRE_PULSE();
    RestoreServerState();
    const TTestWindow window(Area, {0x336699});
    QTemporaryDir folder;
    const std::string target =
        folder.filePath(QStringLiteral("sound") + GetParam().Extension).toStdString();
    const std::string recorded = folder.filePath("recorded.avi").toStdString();
    TOrvane recorder;
    TEventLog log;
    log.Attach(recorder);
    RecordWithH264(recorder);
    recorder.SetUseAudioRecord(true);
    recorder.SetAudioFormatIndex(Mono16bit8000Hz - 1);
    // Attach has already put the log's handler here. It is kept and called from the new one, so
    // the log goes on receiving the saving steps.
    const auto logSaving = recorder.OnSaving;
    recorder.OnSaving = [&](TOrvane* sender, int percent, const std::string& caption, bool& go) {
        // At 0 percent the temporary file is complete and still there. copy_file without options
        // throws if the destination exists, so this relies on 0 being reported once.
        if (percent == 0)
            std::filesystem::copy_file(recorder.TempFolder() + TempVideoName, recorded);
        logSaving(sender, percent, caption, go);
    };
    TPipeMicrophone mic{"VIDMORA_MIC_FIFO", MicBytesPerSecond};
    const TBytes fed = KnownSamples(MicBytesPerSecond, 2.0);
    ASSERT_TRUE(recorder.StartRecording(target));
    // Sound fed before the recorder listens could be missing from the recording, so the microphone
    // waits for its stream.
    ASSERT_TRUE(WaitForRecordStreams(1));
    mic.Feed(fed);
    // Stopping comes only after all bytes are fed and drained, so that the end of the sound is not
    // cut off.
    while (mic.Fed() < fed.size())
        RunFor(20);
    mic.Drain();
    recorder.StopRecording();
    ASSERT_TRUE(WaitForRunEnd(recorder));
    ASSERT_TRUE(recorder.SaveSucceeded()) << ::testing::PrintToString(log.Entries());
    EXPECT_TRUE(log.Only({"Error"}).empty()) << ::testing::PrintToString(log.Entries());

    const TAllowedMessage allowed = GetParam().Allowed;
    // One video and one sound stream, whichever of them is asked about.
    EXPECT_EQ(ProbeStream(target, "v", allowed)["nb_streams"], "2");
    EXPECT_EQ(ProbeStream(target, "v", allowed)["format_name"], GetParam().FormatName);
    EXPECT_EQ(ProbeStream(target, "v", allowed)["codec_name"], "h264");
    EXPECT_EQ(ProbeStream(target, "a", allowed)["codec_name"], GetParam().SoundCodec);
    EXPECT_EQ(ProbeStream(target, "a", allowed)["sample_rate"], "8000");
    const std::vector<TProbedPacket> video = ProbePackets(target, "v", allowed);
    const std::vector<TProbedPacket> sound = ProbePackets(target, "a", allowed);
    // Two seconds were fed, so an end beyond 1.5 s shows that the recording was not cut short. The
    // two streams may end at most one frame apart.
    EXPECT_GT(StreamEnd(target, "v", allowed), 1.5);
    EXPECT_NEAR(StreamEnd(target, "v", allowed), StreamEnd(target, "a", allowed), FrameSeconds);
    // Both streams decode to their ends without another word from ffmpeg.
    Decode(target, "v", "-f null", allowed);
    Decode(target, "a", "-f null", allowed);

    // Every frame the recorder wrote is there, as it was written: no second encoding. The new
    // file has each NAL unit behind a length of 4 bytes where x264 put a start code of 3 or 4.
    std::vector<TProbedPacket> written = ProbePackets(recorded, "v");
    written.erase(std::remove_if(written.begin(), written.end(),
                                 [](const TProbedPacket& packet) { return packet.Size == 0; }),
                  written.end());
    // Ends the test on a difference, because the loop uses one index for both lists.
    ASSERT_EQ(video.size(), written.size());
    for (std::size_t packet = 0; packet < video.size(); ++packet) {
        SCOPED_TRACE(packet);
        EXPECT_GE(video[packet].Size, written[packet].Size);
        // A start code of 3 bytes grows by 1 and one of 4 stays as it is: a packet of three units
        // with codes of 4, 3 and 3 bytes gains 2. With at most 8 units the growth is at most 8.
        EXPECT_LE(video[packet].Size, written[packet].Size + MostNalUnits);
        EXPECT_EQ(video[packet].Key, written[packet].Key);
        // Matroska usually keeps times in whole milliseconds, so a time may be rounded by up to
        // that much.
        EXPECT_NEAR(video[packet].Time, written[packet].Time, 0.001);
    }
    // Passthrough keeps ffmpeg from repeating or dropping pictures to even out the rate, so both
    // files give exactly the pictures they hold, and the raw bytes can be compared.
    const std::string pictures = "-fps_mode passthrough -f rawvideo";
    EXPECT_EQ(Decode(target, "v", pictures, allowed), Decode(recorded, "v", pictures));
}

// Matroska takes the recorded PCM samples as they are, MP4 gets them as AAC. Names of test cases
// may hold only letters, digits and underscores, so ".mkv" becomes "mkv".
INSTANTIATE_TEST_SUITE_P(H264AndSound, ContainerRecording,
                         ::testing::Values(TContainerCase{".mkv", "matroska,webm", "pcm_s16le",
                                                          TAllowedMessage::ChannelLayoutGuess},
                                           TContainerCase{".mp4", "mov,mp4,m4a,3gp,3g2,mj2", "aac",
                                                          TAllowedMessage::None}),
                         [](const auto& info) { return std::string(info.param.Extension + 1); });

// With the index (moov) ahead of the data (mdat), a player can begin before it has the whole file.
TEST(ContainerSaving, AnMp4FileHasItsIndexBeforeItsData) {
    REQUIRE_DISPLAY();
    const TTestWindow window(Area, {0x336699});
    TTestRecording run(Area);
    // The extension of the target chooses the container, so this test needs a name of its own.
    const std::string target = run.Folder.filePath("front.mp4").toStdString();
    RecordWithH264(run.Recorder);
    ASSERT_TRUE(run.Recorder.StartRecording(target));
    RunFor(1000);
    run.Recorder.StopRecording();
    ASSERT_TRUE(WaitForRunEnd(run.Recorder));
    ASSERT_TRUE(run.Recorder.SaveSucceeded()) << ::testing::PrintToString(run.Log.Entries());
    const std::vector<std::string> boxes = TopLevelBoxes(target);
    const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
    const auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
    // Both are asserted before the comparison: a missing mdat would be the end iterator, and any
    // moov would count as standing before it.
    ASSERT_NE(moov, boxes.end()) << ::testing::PrintToString(boxes);
    ASSERT_NE(mdat, boxes.end()) << ::testing::PrintToString(boxes);
    EXPECT_LT(moov, mdat) << ::testing::PrintToString(boxes);
}

TEST(ContainerSaving, ACodecTheContainerCannotHoldIsRefusedBeforeRecording) {
    REQUIRE_DISPLAY();
    const TTestWindow window(Area, {0x336699});
    struct TCase {
        const char* File;
        TTypeRecord Type;
        const char* Codec;
        std::string Reason;
    };
    // The two NoCompress cases select H264, which the containers can hold, and are still refused:
    // that setting stores plain frames and the selected codec plays no part. The case compressed
    // later is refused at the start too, not after a recording that could not be saved.
    for (const TCase& each :
         {TCase{"msvc.mp4", CompressOnFly, "MSVC",
                "MP4 files cannot hold MS Video 1 (MSVC) video; AVI and GIF files can."},
          TCase{"later.mp4", CompressAfterRecord, "MSVC",
                "MP4 files cannot hold MS Video 1 (MSVC) video; AVI and GIF files can."},
          TCase{"plain.mkv", NoCompress, "H264",
                "Matroska (MKV) files cannot hold uncompressed frames; AVI and GIF files can."},
          TCase{"plain.mp4", NoCompress, "H264",
                "MP4 files cannot hold uncompressed frames; AVI and GIF files can."},
          TCase{"h264.webm", CompressOnFly, "H264",
                "WebM files cannot hold H.264 (H264) video; AVI, Matroska (MKV), MP4 and GIF "
                "files can."},
          TCase{"vp9.mp4", CompressOnFly, "VP90",
                "MP4 files cannot hold VP9 (VP90) video; AVI, Matroska (MKV), WebM and GIF "
                "files can."}}) {
        SCOPED_TRACE(each.File);
        TTestRecording run(Area);
        const std::string target = run.Folder.filePath(each.File).toStdString();
        PrepareRecorder(run.Recorder, Area);
        run.Recorder.SetRecordType(each.Type);
        run.Recorder.SetSelectedCompressor(run.Recorder.FindCompressor(Code(each.Codec)));
        const std::string expected = "Cannot record into \"" + target + "\": " + each.Reason;
        // The question asked beforehand and the run itself have to give the same text, so a window
        // can show the reason before the user starts.
        EXPECT_EQ(run.Recorder.TargetContainerProblem(target), expected);
        // True although the target is refused; the reason comes as an error in the log.
        ASSERT_TRUE(run.Recorder.StartRecording(target));
        ASSERT_TRUE(WaitForRunEnd(run.Recorder));
        // The error is the only entry: recording did not start and no other codec was offered.
        EXPECT_EQ(run.Log.Only({"Error", "Start", "Question"}),
                  std::vector<std::string>{"Error: " + expected});
        EXPECT_FALSE(std::filesystem::exists(target));
        // The refusal leaves no temporary folder behind either.
        EXPECT_FALSE(std::filesystem::exists(run.Recorder.TempFolder()));
    }
}

TEST(ContainerSaving, WithoutAChosenCodecTheFallBackIsRefusedWhereItCannotGo) {
    REQUIRE_DISPLAY();
    const TTestWindow window(Area, {0x336699});
    TTestRecording run(Area);
    // Yes would accept the fallback, so a question asked by mistake would let the run go on and
    // show up below.
    run.Log.Answer = true;
    const std::string target = run.Folder.filePath("none.mp4").toStdString();
    PrepareRecorder(run.Recorder, Area);
    run.Recorder.SetRecordType(CompressOnFly);
    run.Recorder.SetSelectedCompressor(-1); // the run would offer MS Video 1
    ASSERT_TRUE(run.Recorder.StartRecording(target));
    ASSERT_TRUE(WaitForRunEnd(run.Recorder));
    const std::vector<std::string> events = run.Log.Only({"Error", "Start", "Question"});
    // Just the error and no question, since offering a codec that the container cannot hold would
    // lead nowhere.
    ASSERT_EQ(events.size(), 1u) << ::testing::PrintToString(events);
    EXPECT_NE(events[0].find("MP4 files cannot hold MS Video 1 (MSVC) video"), std::string::npos)
        << events[0];
    EXPECT_FALSE(std::filesystem::exists(run.Recorder.TempFolder()));
}

TEST(ContainerSaving, StoppingTheSaveKeepsTheRecordingAndLeavesNoPartialFile) {
    REQUIRE_DISPLAY();
    const TTestWindow window(Area, {0x336699});
    for (const char* name : {"stopped.mkv", "stopped.mp4"}) {
        SCOPED_TRACE(name);
        TTestRecording run(Area);
        const std::string target = run.Folder.filePath(name).toStdString();
        RecordWithH264(run.Recorder);
        // Takes the place of the log's own handler, so saving steps are not logged here. Testing
        // for 40 or more does not depend on 40 itself being reported.
        run.Recorder.OnSaving = [&](TOrvane*, int percent, const std::string&, bool& go) {
            if (percent >= 40) go = false;
        };
        ASSERT_TRUE(run.Recorder.StartRecording(target));
        RunFor(1000);
        run.Recorder.StopRecording();
        ASSERT_TRUE(WaitForRunEnd(run.Recorder));

        const std::vector<std::string> events = run.Log.Only({"Stop", "Error"});
        // Exactly three entries in a fixed order; the checks below index them, so another number
        // has to end the round.
        ASSERT_EQ(events.size(), 3u) << ::testing::PrintToString(events);
        EXPECT_EQ(events[0], "Stop");
        EXPECT_EQ(events[1], "Error: Error: user abort!");
        const std::string keptText = "Error: The recording was not saved; it is kept in ";
        // Searching backwards from position 0 can match only at the beginning, so this asks
        // whether the message starts with the text and the temporary folder.
        ASSERT_EQ(events[2].rfind(keptText + run.Recorder.TempFolder(), 0), 0u) << events[2];
        EXPECT_FALSE(run.Recorder.SaveSucceeded());
        // What follows the fixed text is the path of the kept file.
        const std::string kept = events[2].substr(keptText.size());
        // Stopping the save costs no frames: the kept file has a place for each captured and each
        // dropped one.
        EXPECT_EQ(ProbeStream(kept, "v")["nb_frames"],
                  std::to_string(run.Recorder.CapturedFrames() + run.Recorder.DroppedFrames()));
        // The run leaves this file in place, so the test removes it. After that the target's
        // folder has to be empty, without even a hidden partial file.
        std::filesystem::remove(kept);
        EXPECT_EQ(InFolder(run.Folder.path()), "");
    }
}

// Compressed after recording: the save compresses into an AVI file of its own first, whose
// packets then go into the target; nothing of it stays beside the target.
TEST(ContainerSaving, AVideoCompressedAfterRecordingIsCompressedFirst) {
    REQUIRE_DISPLAY();
    const TTestWindow window(Area, {0x336699});
    TTestRecording run(Area);
    const std::string target = run.Folder.filePath("later.mkv").toStdString();
    RecordWithH264(run.Recorder);
    // Has to follow RecordWithH264, which sets CompressOnFly.
    run.Recorder.SetRecordType(CompressAfterRecord);
    // A filter that draws each frame anew: every position grabbed holds a frame, as on a
    // screen in use.
    run.Recorder.SetUseFilters({UseMonoNoise});
    std::vector<int> percentages;
    // The flag to go on is left alone, so the save runs to its end.
    run.Recorder.OnSaving = [&](TOrvane*, int percent, const std::string&, bool&) {
        percentages.push_back(percent);
    };
    ASSERT_TRUE(run.Recorder.StartRecording(target));
    RunFor(1000);
    run.Recorder.StopRecording();
    ASSERT_TRUE(WaitForRunEnd(run.Recorder));
    ASSERT_TRUE(run.Recorder.SaveSucceeded()) << ::testing::PrintToString(run.Log.Entries());

    EXPECT_EQ(ProbeStream(target, "v")["format_name"], "matroska,webm");
    EXPECT_EQ(ProbeStream(target, "v")["codec_name"], "h264");
    // A frame for each one grabbed, and at most for each position.
    const auto packets = static_cast<int>(ProbePackets(target, "v").size());
    EXPECT_GE(packets, run.Recorder.CapturedFrames());
    EXPECT_LE(packets, run.Recorder.CapturedFrames() + run.Recorder.DroppedFrames());
    Decode(target, "v", "-f null");
    // The save has two stages, compressing and then writing the target, but reports one progress:
    // a second stage starting again at 0 would break the order. Equal values in a row are allowed.
    EXPECT_TRUE(std::is_sorted(percentages.begin(), percentages.end()));
    // back() needs at least one element, and an empty list would count as sorted.
    ASSERT_FALSE(percentages.empty());
    EXPECT_EQ(percentages.back(), 100);
    EXPECT_EQ(InFolder(run.Folder.path()), "later.mkv");
}

// Opus is coded at 48000 Hz: the microphone's 8000 Hz are resampled on the way. SVT-AV1 takes
// frames of 64 by 64 pixels and more.
TEST(ContainerSaving, OpusSoundIsResampledAndLastsAsLongAsThePicture) {
    REQUIRE_DISPLAY();
    REQUIRE_PULSE();
    RestoreServerState();
    // Twice the usual area in both directions, because a height of 32 is too low for AV1.
    const TRect area{100, 100, 128, 64};
    const TTestWindow window(area, {0x336699});
    struct TCase {
        const char* File;
        const char* Codec;
        // Empty leaves the choice to the container, and WebM then takes Opus. Matroska would store
        // PCM, so the last case names Opus itself.
        std::optional<TSoundCodec> Sound;
        const char* VideoName; // as ffprobe names the codec
    };
    for (const TCase& each : {TCase{"av1.webm", "AV01", std::nullopt, "av1"},
                              TCase{"vp9.webm", "VP90", std::nullopt, "vp9"},
                              TCase{"opus.mkv", "AV01", TSoundCodec::Opus, "av1"}}) {
        SCOPED_TRACE(each.File);
        TTestRecording run(area);
        const std::string target = run.Folder.filePath(each.File).toStdString();
        UseCodec(run.Recorder, each.Codec);
        run.Recorder.SetUseAudioRecord(true);
        run.Recorder.SetAudioFormatIndex(Mono16bit8000Hz - 1);
        run.Recorder.SetAudioCodec(each.Sound);
        TPipeMicrophone mic{"VIDMORA_MIC_FIFO", MicBytesPerSecond};
        const TBytes fed = KnownSamples(MicBytesPerSecond, 1.5);
        ASSERT_TRUE(run.Recorder.StartRecording(target));
        ASSERT_TRUE(WaitForRecordStreams(1));
        mic.Feed(fed);
        while (mic.Fed() < fed.size())
            RunFor(20);
        mic.Drain();
        run.Recorder.StopRecording();
        ASSERT_TRUE(WaitForRunEnd(run.Recorder));
        ASSERT_TRUE(run.Recorder.SaveSucceeded()) << ::testing::PrintToString(run.Log.Entries());

        EXPECT_EQ(ProbeStream(target, "v")["codec_name"], each.VideoName);
        EXPECT_EQ(ProbeStream(target, "a")["codec_name"], "opus");
        // The rate of the coded stream, not of the microphone, which still delivers 8000 Hz.
        EXPECT_EQ(ProbeStream(target, "a")["sample_rate"], "48000");
        const double pictureEnd = StreamEnd(target, "v");
        EXPECT_GT(pictureEnd, 1.0);
        // Compares the ends as the file states them; the decoded length is checked separately
        // further down.
        EXPECT_NEAR(pictureEnd, StreamEnd(target, "a"), FrameSeconds);
        Decode(target, "v", "-f null");
        // Decoded, the sound lasts as long as the picture too.
        const std::string samples = Decode(target, "a", "-f s16le -ac 1 -ar 8000");
        EXPECT_NEAR(static_cast<double>(samples.size()) / MicBytesPerSecond, pictureEnd,
                    FrameSeconds);
    }
}

// A GIF is large beyond a minute: a recording into one says so at its start unless its time
// limit ends it sooner; it records no sound.
TEST(ContainerSaving, AGifRecordingToldOfItsSizeUnlessItsLimitIsShort) {
    REQUIRE_DISPLAY();
    const TTestWindow window(Area, {0x336699});
    struct TCase {
        // The switch comes first, then hours, minutes and seconds: {true, 0, 2, 0} is 2 * 60 = 120
        // s and brings the notice, {true, 0, 0, 30} is 30 s and does not.
        TCaptureTimer Limit;
        double Planned; // what the owner says it will stop at
        std::string Notice;
    };
    // The last case has no timer, but its planned 5 s are enough to keep the notice away.
    for (const TCase& each :
         {TCase{{},
                0,
                "Notice: This recording has no time limit: a GIF of more than 60 s makes a large "
                "file. WebM with AV1 keeps long recordings small."},
          TCase{{true, 0, 2, 0},
                0,
                "Notice: This recording is to run 120 s: a GIF of more than 60 s makes a large "
                "file. WebM with AV1 keeps long recordings small."},
          TCase{{true, 0, 0, 30}, 0, ""}, TCase{{}, 5, ""}}) {
        SCOPED_TRACE(each.Notice);
        TTestRecording run(Area);
        const std::string target = run.Folder.filePath("clip.gif").toStdString();
        PrepareRecorder(run.Recorder, Area);
        run.Recorder.SetCaptureTimer(each.Limit);
        run.Recorder.SetPlannedSeconds(each.Planned);
        // Sound is asked for on purpose, to show below that the file still has a single stream.
        run.Recorder.SetUseAudioRecord(true);
        ASSERT_TRUE(run.Recorder.StartRecording(target));
        // Every run lasts half a second, so the notice can depend only on the limits known at the
        // start and not on the real length.
        RunFor(500);
        run.Recorder.StopRecording();
        ASSERT_TRUE(WaitForRunEnd(run.Recorder));
        ASSERT_TRUE(run.Recorder.SaveSucceeded()) << ::testing::PrintToString(run.Log.Entries());
        // The notice is information only: the recording was made and saved all the same.
        EXPECT_EQ(run.Log.Only({"Notice"}), each.Notice.empty()
                                                ? std::vector<std::string>{}
                                                : std::vector<std::string>{each.Notice});
        EXPECT_EQ(ProbeStream(target, "v")["nb_streams"], "1");
        EXPECT_EQ(ProbeStream(target, "v")["codec_name"], "gif");
    }
}
