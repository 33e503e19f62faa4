// SPDX-License-Identifier: GPL-3.0-or-later
// A still screen is not grabbed again: a position where nothing changed is written empty, as a
// skipped one, and players show the frame before it. These recordings on the private display
// check that the file shows what grabbing every frame would have shown, at the same positions.
#include "engine/recovery.h"
#include "media_tools.h"
#include "platform/core/clock.h"
#include "recorder_fixture.h"
#include "synthetic_input.h"
#include "test_window.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>

using namespace vidmora;
namespace fs = std::filesystem;

namespace {

const TRect Area{100, 100, 64, 64};   // as small as AV1 takes
constexpr double FrameSeconds = 0.02; // the recorder's 20 ms a frame
// A change shows at the first position grabbed after it: within a frame, plus what the
// recording thread takes to come round under load (as the sound tests allow).
constexpr double Tolerance = 0.05 + FrameSeconds;
// x264 at the highest quality keeps plain colours within a few steps.
constexpr int H264Tolerance = 12;

// A recording whose times are told in seconds since its first position, as the file places
// its frames.
struct TTimedRecording : TTestRecording {
    TTimedRecording() : TTestRecording(Area) {
        Recorder.OnStart = [this](TOrvane*) {
            Log.Add("Start");
            StartMs = static_cast<double>(MonotonicMs());
        };
    }
    void Start() {
        ASSERT_TRUE(Recorder.StartRecording(Target));
        while (StartMs == 0 && Recorder.ThreadRunning())
            RunFor(1);
    }
    double Now() const { return (static_cast<double>(MonotonicMs()) - StartMs) / 1000; }
    void StopAndSave() {
        Recorder.StopRecording();
        StoppedAt = Now();
        ASSERT_TRUE(WaitForRunEnd(Recorder));
        ASSERT_TRUE(Recorder.SaveSucceeded()) << ::testing::PrintToString(Log.Entries());
        EXPECT_TRUE(Log.Only({"Error"}).empty()) << ::testing::PrintToString(Log.Entries());
    }
    // Records Colours in turn, each over the one before (so that the area never shows what is
    // behind) for 0.6 s, and saves. Answers the seconds at which each was shown.
    std::vector<double> RecordColoursInTurn(const std::vector<std::uint32_t>& colours) {
        std::vector<std::unique_ptr<TTestWindow>> shown;
        shown.push_back(std::make_unique<TTestWindow>(Area, std::vector{colours[0]}));
        std::vector<double> changedAt{0};
        Start();
        for (std::size_t k = 1; k < colours.size(); ++k) {
            RunFor(600);
            shown.push_back(std::make_unique<TTestWindow>(Area, std::vector{colours[k]}));
            changedAt.push_back(Now());
        }
        RunFor(600);
        StopAndSave();
        return changedAt;
    }
    std::atomic<double> StartMs{0};
    double StoppedAt = 0;
};

const std::vector<std::uint32_t> ChangingColours{0x202020, 0x2080C0, 0xC08020, 0x40C040};

using TFrame = std::vector<std::uint8_t>; // 24-bit RGB, top row first

// The video decoded at the recorder's rate, one frame a position.
std::vector<TFrame> DecodedFrames(const std::string& file) {
    const std::string bytes = Decode(file, "v", "-vf fps=50 -f rawvideo -pix_fmt rgb24");
    const std::size_t size = 3 * Area.Width * Area.Height;
    std::vector<TFrame> frames;
    for (std::size_t at = 0; at + size <= bytes.size(); at += size)
        frames.emplace_back(bytes.begin() + at, bytes.begin() + at + size);
    return frames;
}

bool Near(const std::uint8_t* pixel, std::uint32_t colour, int tolerance) {
    for (int channel = 0; channel < 3; ++channel)
        if (std::abs(pixel[channel] - static_cast<int>((colour >> (16 - 8 * channel)) & 0xFF)) >
            tolerance)
            return false;
    return true;
}

// The index in Colours of the colour that every pixel of Frame shows; -1 for none.
int ColourIndex(const TFrame& frame, const std::vector<std::uint32_t>& colours, int tolerance) {
    for (std::size_t k = 0; k < colours.size(); ++k) {
        bool all = true;
        for (std::size_t at = 0; all && at < frame.size(); at += 3)
            all = Near(&frame[at], colours[k], tolerance);
        if (all) return static_cast<int>(k);
    }
    return -1;
}

// The video's packets that hold a frame (ffprobe leaves out the empty ones of repeated
// positions) from From to To seconds.
long FullPackets(const std::string& file, double from = 0, double to = 1e9) {
    const std::vector<TProbedPacket> packets = ProbePackets(file, "v");
    return std::count_if(packets.begin(), packets.end(), [&](const TProbedPacket& packet) {
        return packet.Size > 0 && packet.Time >= from && packet.Time < to;
    });
}

// The positions of the video, empty ones too.
int Positions(const std::string& file) {
    return std::stoi(ProbeStream(file, "v")["nb_frames"]);
}

struct TCodecCase {
    const char* what;
    const char* codec; // null: uncompressed
    int tolerance;
    // The packets a change may bring: SVT-AV1 holds a few frames until more come, so the
    // last one is compressed again until the change is out.
    int packetsPerChange = 1;
};
const std::vector<TCodecCase> Codecs{{"uncompressed", nullptr, 0},
                                     {"H.264", "H264", H264Tolerance}};
const TCodecCase Av1{"AV1", "AV01", H264Tolerance, 4};

} // namespace

TEST(StillScreen, EachChangeShowsAtItsPositionAndNothingElseChanges) {
    REQUIRE_DISPLAY();
    const std::vector<std::uint32_t>& colours = ChangingColours;
    std::vector<TCodecCase> codecs = Codecs;
    codecs.push_back(Av1);
    for (const TCodecCase& c : codecs) {
        SCOPED_TRACE(c.what);
        TTimedRecording run;
        UseCodec(run.Recorder, c.codec);
        const std::vector<double> changedAt = run.RecordColoursInTurn(colours);

        const std::vector<TFrame> frames = DecodedFrames(run.Target);
        ASSERT_FALSE(frames.empty());
        std::vector<double> firstShown(colours.size(), -1);
        int last = 0;
        for (std::size_t index = 0; index < frames.size(); ++index) {
            const int k = ColourIndex(frames[index], colours, c.tolerance);
            // Nothing but the colours, each after the one before: no change where there was none.
            ASSERT_GE(k, last) << "frame " << index;
            if (firstShown[k] < 0) firstShown[k] = index * FrameSeconds;
            last = k;
        }
        for (std::size_t k = 0; k < colours.size(); ++k)
            EXPECT_NEAR(firstShown[k], changedAt[k], Tolerance) << "colour " << k;

        // The still stretches were not grabbed: only the changes (and the first frame) hold one.
        EXPECT_LE(FullPackets(run.Target),
                  static_cast<long>(colours.size() + 2) * c.packetsPerChange);
        // The file lasts as long as the recording did, every position counted.
        const int positions = Positions(run.Target);
        EXPECT_EQ(positions, run.Recorder.CapturedFrames() + run.Recorder.DroppedFrames());
        EXPECT_NEAR(positions * FrameSeconds, run.StoppedAt, Tolerance);
        EXPECT_EQ(static_cast<int>(frames.size()), positions);
    }
}

// A GIF is made at the save from the recorded pictures, whatever their codec: one picture for
// each change, lasting until the next one, at the steps of its frame rate.
TEST(StillScreen, AGifHoldsOnePictureForEachChangeLastingUntilTheNext) {
    REQUIRE_DISPLAY();
    const std::vector<std::uint32_t>& colours = ChangingColours;
    struct TGifCase {
        const char* Codec; // of the recording (null: uncompressed)
        int Fps;
        int Width; // 0: the area's
    };
    for (const TGifCase& c : {TGifCase{nullptr, 15, 0}, TGifCase{"H264", 5, 32}}) {
        SCOPED_TRACE(c.Codec ? c.Codec : "uncompressed");
        TTimedRecording run;
        run.Target = run.Folder.filePath("clip.gif").toStdString();
        UseCodec(run.Recorder, c.Codec);
        run.Recorder.SetGifFps(c.Fps);
        run.Recorder.SetGifWidth(c.Width);
        const std::vector<double> changedAt = run.RecordColoursInTurn(colours);

        const int width = c.Width > 0 ? c.Width : Area.Width;
        EXPECT_EQ(ProbeStream(run.Target, "v")["codec_name"], "gif");
        EXPECT_EQ(ProbeStream(run.Target, "v")["width"], std::to_string(width));
        EXPECT_EQ(ProbeStream(run.Target, "v")["height"], std::to_string(width));
        // A picture shows from the step of its change on (a GIF's delays are hundredths).
        const double step = 1.0 / c.Fps + 0.01;
        const std::vector<TProbedPacket> pictures = ProbePackets(run.Target, "v");
        std::vector<double> times;
        for (const TProbedPacket& picture : pictures)
            times.push_back(picture.Time);
        ASSERT_EQ(pictures.size(), colours.size())
            << ::testing::PrintToString(times) << " changes at "
            << ::testing::PrintToString(changedAt);
        for (std::size_t k = 0; k < colours.size(); ++k)
            EXPECT_NEAR(pictures[k].Time, changedAt[k], Tolerance + step) << "colour " << k;
        EXPECT_NEAR(StreamEnd(run.Target, "v"), run.StoppedAt, Tolerance + step);
        const std::string bytes =
            Decode(run.Target, "v", "-fps_mode passthrough -f rawvideo -pix_fmt rgb24");
        const std::size_t size = 3 * static_cast<std::size_t>(width) * width;
        ASSERT_EQ(bytes.size(), size * colours.size());
        for (std::size_t k = 0; k < colours.size(); ++k)
            EXPECT_EQ(ColourIndex(TFrame(bytes.begin() + k * size, bytes.begin() + (k + 1) * size),
                                  colours, 8),
                      static_cast<int>(k));
    }
}

TEST(StillScreen, TheCursorMovedOverAStillScreenShows) {
    REQUIRE_DISPLAY();
    TSyntheticInput input;
    ASSERT_TRUE(input.Valid());
    const std::uint32_t background = 0x336699;
    const TTestWindow window(Area, {background});
    input.MoveTo(Area.Right() + 200, Area.Bottom() + 200);
    TTimedRecording run;
    run.Recorder.SetRecordCursor(true);
    run.Start();
    // Away, over the area, 20 pixels to the right, away again.
    const std::vector<int> cursorLeft{-1, 20, 40, -1};
    std::vector<double> movedAt{0};
    for (std::size_t k = 1; k < cursorLeft.size(); ++k) {
        RunFor(500);
        if (cursorLeft[k] < 0)
            input.MoveTo(Area.Right() + 200, Area.Bottom() + 200);
        else
            input.MoveTo(Area.Left + cursorLeft[k], Area.Top + 12);
        movedAt.push_back(run.Now());
    }
    RunFor(500);
    run.StopAndSave();

    // Where the cursor's picture starts in each frame: its leftmost column off the background,
    // -1 where it is not in the frame.
    std::vector<int> seenLeft;
    for (const TFrame& frame : DecodedFrames(run.Target)) {
        int left = -1;
        for (int x = 0; x < Area.Width && left < 0; ++x)
            for (int y = 0; y < Area.Height && left < 0; ++y)
                if (!Near(&frame[3 * (y * Area.Width + x)], background, 0)) left = x;
        seenLeft.push_back(left);
    }
    ASSERT_FALSE(seenLeft.empty());
    // The frames show the places in turn, the second 20 pixels right of the first.
    std::vector<int> places{seenLeft[0]};
    std::vector<double> placedAt{0};
    for (std::size_t index = 1; index < seenLeft.size(); ++index)
        if (seenLeft[index] != places.back()) {
            places.push_back(seenLeft[index]);
            placedAt.push_back(index * FrameSeconds);
        }
    ASSERT_EQ(places.size(), cursorLeft.size()) << ::testing::PrintToString(places);
    EXPECT_EQ(places[0], -1);
    EXPECT_GE(places[1], 0);
    EXPECT_EQ(places[2], places[1] + 20);
    EXPECT_EQ(places[3], -1);
    for (std::size_t k = 1; k < places.size(); ++k)
        EXPECT_NEAR(placedAt[k], movedAt[k], Tolerance) << "place " << k;
    // While the cursor is away, nothing is grabbed. (Over the area it may be: a server that
    // draws the cursor into the screen, as Xvfb does, notes a drawing there at each grab.)
    EXPECT_LE(FullPackets(run.Target, 0, movedAt[1] - Tolerance), 1);
    EXPECT_LE(FullPackets(run.Target, movedAt[3] + Tolerance), 1);
}

TEST(StillScreen, KeyFramesComeAtTheirIntervalWhileNothingIsGrabbed) {
    REQUIRE_DISPLAY();
    constexpr int Interval = 25;
    const std::vector<std::uint32_t> colours{0x2080C0, 0xC08020};
    std::vector<std::unique_ptr<TTestWindow>> shown;
    shown.push_back(std::make_unique<TTestWindow>(Area, std::vector{colours[0]}));
    TTimedRecording run;
    UseCodec(run.Recorder, "H264");
    run.Recorder.SetKeyFramesEvery(Interval);
    run.Start();
    // A change between two key frames, then a still screen again.
    RunFor(1300);
    shown.push_back(std::make_unique<TTestWindow>(Area, std::vector{colours[1]}));
    RunFor(1500);
    run.StopAndSave();

    const std::vector<TProbedPacket> packets = ProbePackets(run.Target, "v");
    const int positions = Positions(run.Target);
    ASSERT_GT(positions, 100);
    std::vector<long> keys;
    for (const TProbedPacket& packet : packets)
        if (packet.Key) keys.push_back(std::lround(packet.Time / FrameSeconds));
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys.front(), 0);
    // A key frame every Interval positions, counted in positions, empty ones too (a position
    // the loop came too late for may put the next one off by a position or two).
    for (std::size_t k = 1; k < keys.size(); ++k)
        EXPECT_LE(keys[k] - keys[k - 1], Interval + 2) << "after the key frame at " << keys[k - 1];
    EXPECT_GE(keys.back(), positions - Interval - 2);
    // Nothing was grabbed for most positions: the key frames there repeat the frame before.
    EXPECT_LE(FullPackets(run.Target), static_cast<long>(keys.size()) + 4);
    int last = 0;
    for (const TFrame& frame : DecodedFrames(run.Target)) {
        const int k = ColourIndex(frame, colours, H264Tolerance);
        ASSERT_GE(k, last);
        last = k;
    }
    EXPECT_EQ(last, 1);
}

// A recorder killed during a still screen leaves a video as long as it recorded (but the last
// second or two), also when its codec holds no frame for that stretch.
TEST(StillScreen, ARecordingKilledDuringAStillScreenIsRecoveredWhole) {
    REQUIRE_DISPLAY();
    constexpr double SecondsBeforeTheKill = 3.0;
    const std::uint32_t colour = 0x2080C0;
    const TTestWindow window(Area, {colour});
    for (const TCodecCase& c : Codecs) {
        SCOPED_TRACE(c.what);
        TTimedRecording run;
        UseCodec(run.Recorder, c.codec);
        run.Start();
        RunFor(static_cast<int>(SecondsBeforeTheKill * 1000));
        // What a kill would leave: the folder as it is now.
        QTemporaryDir root;
        fs::copy(run.Recorder.TempFolder(), root.filePath("Marrowby_left").toStdString());
        run.Recorder.CancelCapture();
        ASSERT_TRUE(WaitForRunEnd(run.Recorder));
        fs::remove(run.Target);

        const std::vector<TRecoveryReport> reports =
            RecoverRecordings(nullptr, root.path().toStdString());
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].Problem, "");
        ASSERT_EQ(reports[0].SavedFile, run.Target);
        const std::vector<TFrame> frames = DecodedFrames(run.Target);
        EXPECT_GE(frames.size() * FrameSeconds, SecondsBeforeTheKill - 2);
        for (std::size_t index = 0; index < frames.size(); ++index)
            ASSERT_EQ(ColourIndex(frames[index], {colour}, c.tolerance), 0) << "frame " << index;
    }
}
