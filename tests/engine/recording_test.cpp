// SPDX-License-Identifier: GPL-3.0-or-later
#include "media_tools.h"
#include "recorder_fixture.h"
#include "test_window.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>

using namespace vidmora;

namespace {

// Runs real recordings of a window with known colours and checks the events, the recorder's state
// and the file as ffprobe and ffmpeg read it. The tests prepare a recorder, start it, let it run
// or stop it, and wait for its thread to end before they look at the file, which is complete only
// then. Lengths are checked in positions: a captured or a dropped frame takes one place in the
// stream, so the two counts together give the file's frame count.
const std::vector<std::uint32_t> Stripes = {0xFF0000, 0x00FF00, 0x0000FF,
                                            0x336699, 0xFFFFFF, 0x000000};
// The recorded area is the window's own rectangle, so column x of a frame is column x of the
// window and can be passed to ColourAt.
const TRect WindowArea{100, 100, 120, 40};

} // namespace

TEST(Recording, KnownColoursAtEveryDepthPlayBackFromTheFile) {
    REQUIRE_DISPLAY();
    const TTestWindow window(WindowArea, Stripes);
    struct Case {
        TPixelFormat colors;
        int tolerance; // 16 bits keep 5 of each channel's 8
    };
    // Zero tolerance at 8 bits demands an exact palette entry for each stripe colour. At 16 bits a
    // channel such as 0x99 (153) keeps its top five bits, 19, and comes back as 152 or a few steps
    // above, within 8.
    for (const Case& c : std::vector<Case>{{pf8bit, 0}, {pf16bit, 8}, {pf24bit, 0}, {pf32bit, 0}}) {
        QTemporaryDir folder;
        const std::string target = folder.filePath("Capture.avi").toStdString();
        TOrvane recorder;
        TEventLog log;
        log.Attach(recorder);
        PrepareRecorder(recorder, WindowArea);
        recorder.SetColors(c.colors);

        ASSERT_TRUE(recorder.StartRecording(target));
        EXPECT_FALSE(recorder.StartRecording(target)); // one at a time
        RunFor(2000);
        recorder.StopRecording();
        ASSERT_TRUE(WaitForRunEnd(recorder));
        EXPECT_FALSE(recorder.Recording());

        const int bits = recorder.ColorBits();
        // StopRecording raises RecordStopped on this thread while the recording thread
        // raises Stop, so only their own orders are fixed.
        EXPECT_EQ(log.Only({"Start", "Stop", "Error", "Saving"}),
                  (std::vector<std::string>{"Start", "Stop", "Saving: Saving Video...",
                                            "Saving: Saving Success..."}))
            << bits << " bits";
        // Checked apart from the list above because its place among the other events varies from
        // run to run.
        EXPECT_EQ(log.Only({"RecordStopped"}).size(), 1u) << bits << " bits";
        EXPECT_EQ(recorder.VideoCodecName(), "No Compressor");
        EXPECT_FALSE(std::filesystem::exists(recorder.TempVideoFileName()));

        auto probe = ProbeVideo(target);
        EXPECT_EQ(probe["streams"], "1");
        EXPECT_EQ(probe["codec_name"], "rawvideo");
        EXPECT_EQ(probe["width"], "120");
        EXPECT_EQ(probe["height"], "40");
        // One frame per 20 ms makes 1000 / 20 = 50 a second.
        EXPECT_EQ(probe["r_frame_rate"], "50/1");
        // Positions 0 .. last are all in the file, written or left empty.
        const int positions = recorder.CapturedFrames() + recorder.DroppedFrames();
        EXPECT_EQ(probe["nb_frames"], std::to_string(positions)) << bits << " bits";
        // 2000 ms would give about 100 positions; the bound of 80 leaves room for a slow start.
        EXPECT_GT(positions, 80) << bits << " bits"; // about two seconds at 20 ms a position
        EXPECT_EQ(DecoderWarnings(target), "") << bits << " bits";

        const std::vector<std::uint8_t> frame = DecodeFrame(target, 0);
        // Must hold before the loop below, which indexes the frame without a check of its own.
        ASSERT_EQ(frame.size(), 120u * 40u * 3u) << bits << " bits";
        // The top, middle and bottom rows show a wrong row length or a shifted picture. Steps of 7
        // from 0 end on 119, so both edge columns are compared too.
        for (int y : {0, 20, 39})
            for (int x = 0; x < 120; x += 7) {
                const std::uint32_t expected = window.ColourAt(x);
                // Three bytes a pixel, rows without padding: y 39 and x 119 give (4680 + 119) * 3
                // = 14397, the last pixel of the 14400 bytes.
                const std::uint8_t* p = &frame[(y * 120 + x) * 3];
                // The shift runs 16, 8, 0, which takes red, green and blue in the order rgb24
                // stores them: 0x336699 gives 0x33, 0x66, 0x99.
                for (int channel = 0; channel < 3; ++channel)
                    ASSERT_NEAR(p[channel], (expected >> (16 - 8 * channel)) & 0xFF, c.tolerance)
                        << bits << " bits at " << x << "," << y;
            }
        if (bits == 32) {
            // Readers that take 32-bit frames as BGRA see every pixel opaque.
            const std::string rgba = Decode(target, "v", "-frames:v 1 -f rawvideo -pix_fmt rgba");
            ASSERT_EQ(rgba.size(), 120u * 40u * 4u);
            // Alpha is the fourth byte of each pixel, at 3, 7, 11 and so on up to 19199.
            for (std::size_t alpha = 3; alpha < rgba.size(); alpha += 4)
                ASSERT_EQ(static_cast<std::uint8_t>(rgba[alpha]), 255) << "pixel " << alpha / 4;
        }
    }
}

TEST(Recording, PauseHoldsTheStreamAndTheTimerStopsAndSaves) {
    REQUIRE_DISPLAY();
    const TTestWindow window(WindowArea, Stripes);
    QTemporaryDir folder;
    const std::string target = folder.filePath("Timed.avi").toStdString();
    TOrvane recorder;
    TEventLog log;
    log.Attach(recorder);
    PrepareRecorder(recorder, WindowArea);
    // The last number is the limit in seconds, here 2.
    recorder.SetCaptureTimer({true, 0, 0, 2});

    ASSERT_TRUE(recorder.StartRecording(target));
    RunFor(500);
    recorder.PauseRecording();
    // 500 ms of recording and 1500 ms of pause make 2 seconds together. If the pause counted, the
    // timer would have ended the run by now and the next check would fail.
    RunFor(1500);
    EXPECT_TRUE(recorder.Recording()); // the paused time does not count
    recorder.ResumeRecording();
    ASSERT_TRUE(WaitForRunEnd(recorder, 10000)); // stops itself during its second second

    // The recorder ends this run by itself, so the order of RecordStopped and Stop is fixed here,
    // unlike in a run stopped from the test's thread.
    EXPECT_EQ(log.Only({"Start", "Stop", "Pause", "Resume", "Error", "Saving", "RecordStopped"}),
              (std::vector<std::string>{"Start", "Pause", "Resume", "RecordStopped", "Stop",
                                        "Saving: Saving Video...", "Saving: Saving Success..."}));
    EXPECT_TRUE(recorder.SaveSucceeded());
    // Stopped while the elapsed seconds read 2: positions 100 to 150, the pause not among them.
    const int positions = std::atoi(ProbeVideo(target)["nb_frames"].c_str());
    // Two seconds at 50 positions a second.
    EXPECT_GE(positions, 100);
    // Positions count from 0, so a last position of 150 means 151 frames.
    EXPECT_LE(positions, 151);
    EXPECT_EQ(recorder.CapturedFrames() + recorder.DroppedFrames(), positions);
}

// The limit is reached when the elapsed time reaches it, even when a pass takes longer than a
// second and the elapsed seconds step over the limit's.
TEST(Recording, TheTimerStopsAtItsTimeWhateverThePassesTake) {
    REQUIRE_DISPLAY();
    const TTestWindow window(WindowArea, Stripes);
    struct Case {
        const char* name;
        int overlayMs; // how long each frame's overlay takes
        int expectedPositions;
    };
    // One frame a second; a 1.5 s pass writes positions 0, 2, 3 (elapsed 0, 1.5, 3.0).
    for (const Case& c : {Case{"quick passes", 0, 3}, Case{"passes of 1.5 s", 1500, 3}}) {
        SCOPED_TRACE(c.name);
        TTestRecording run(WindowArea);
        run.Recorder.SetPlayBack_FPS(1);
        run.Recorder.SetRecord_MSPF(1000);
        run.Recorder.SetCaptureTimer({true, 0, 0, 3});
        // The quick case leaves overlay drawing off, so its passes are not slowed.
        run.Recorder.SetOvelayDrawing(c.overlayMs > 0);
        // The handler holds a reference to the loop's case. That works because the run is waited
        // for before the loop moves on.
        run.Recorder.OnOverlay = [&c](TOrvane*, TBitmap&, int, int) {
            QThread::msleep(static_cast<unsigned long>(c.overlayMs));
        };
        ASSERT_TRUE(run.Recorder.StartRecording(run.Target));
        // The limit is 3 seconds, so a time-out here means that the timer never ended the run.
        ASSERT_TRUE(WaitForRunEnd(run.Recorder, 15000));
        EXPECT_TRUE(run.Recorder.SaveSucceeded());
        EXPECT_EQ(std::atoi(ProbeVideo(run.Target)["nb_frames"].c_str()), c.expectedPositions);
    }
}

// However a run ends, its owner hears one stop, and the first request decides its fate.
TEST(Recording, EveryWayARunEndsRaisesOneStop) {
    REQUIRE_DISPLAY();
    const TTestWindow window(WindowArea, Stripes);
    struct TCase {
        const char* Name;
        TRect Area;
        // Prepare acts on the recorder before the start, End after 400 ms of running. A case that
        // ends by itself leaves End empty.
        std::function<void(TOrvane&)> Prepare, End;
        bool Saved;
    };
    const auto none = [](TOrvane&) {};
    const std::vector<TCase> cases = {
        {"stop", WindowArea, none, [](TOrvane& r) { r.StopRecording(); }, true},
        {"the time limit", WindowArea,
         [](TOrvane& r) {
             r.SetCaptureTimer({true, 0, 0, 1});
         },
         none, true},
        {"Esc", WindowArea, none, [](TOrvane& r) { r.CancelCapture(); }, false},
        {"Esc, then stop", WindowArea, none,
         [](TOrvane& r) {
             r.CancelCapture();
             r.StopRecording();
         },
         false},
        {"stop, then Esc", WindowArea, none,
         [](TOrvane& r) {
             r.StopRecording();
             r.CancelCapture();
         },
         true},
        {"a grab that fails", {10, 10, 0, 20}, none, none, false},
    };
    for (const TCase& each : cases) {
        SCOPED_TRACE(each.Name);
        TTestRecording run(each.Area);
        each.Prepare(run.Recorder);
        // The start succeeds even in the case whose grab fails: the failure comes later and shows
        // as an event and an unsaved run.
        ASSERT_TRUE(run.Recorder.StartRecording(run.Target));
        // Shorter than the 1 second limit of the timer case, so that run is still going when its
        // empty End is called and the timer alone finishes it.
        RunFor(400);
        each.End(run.Recorder);
        ASSERT_TRUE(WaitForRunEnd(run.Recorder));
        // Only matches the start of a text, so "RecordStopped" does not add to this count.
        EXPECT_EQ(run.Log.Only({"Stop"}).size(), 1u) << ::testing::PrintToString(run.Log.Entries());
        // In the cases with two requests the second changes nothing: Esc then stop stays unsaved,
        // stop then Esc stays saved.
        EXPECT_EQ(run.Recorder.SaveSucceeded(), each.Saved);
    }
}

TEST(Recording, FailuresReportTheirTextsAndEventsInOrder) {
    REQUIRE_DISPLAY();
    QTemporaryDir folder;
    struct Case {
        const char* name;
        std::string target;
        TRect area;
        TTypeRecord type;
        std::vector<std::string> events;
    };
    const std::vector<Case> cases = {
        {"no such folder",
         folder.filePath("missing/Capture.avi").toStdString(),
         WindowArea,
         NoCompress,
         {"Error: Not exist file path.\n" + folder.filePath("missing").toStdString() +
          ": No such file or directory"}},
        {"a grab that fails",
         folder.filePath("a.avi").toStdString(),
         {10, 10, 0, 20},
         NoCompress,
         {"Error: Error capturing a frame from screen.\nError retrieving image bits", "Stop"}},
        {"no compressor chosen, and No",
         folder.filePath("b.avi").toStdString(),
         WindowArea,
         CompressOnFly,
         {"Question: You no selected compressor, use default compressor?", "Error: User aborted!",
          "Stop"}},
    };
    // The log's Answer is left at false, which stands for No. That turns the compressor question
    // into "User aborted!".
    for (const Case& c : cases) {
        TOrvane recorder;
        TEventLog log;
        log.Attach(recorder);
        PrepareRecorder(recorder, c.area);
        recorder.SetRecordType(c.type);
        // These failures are not reported by the return value. The start is accepted, and the
        // reason arrives through OnError while the run winds up.
        ASSERT_TRUE(recorder.StartRecording(c.target)) << c.name;
        ASSERT_TRUE(WaitForRunEnd(recorder)) << c.name;
        // None of the lists has a "Start", as these runs fail before it is raised. The missing
        // folder ends without a "Stop" as well. An unexpected "Saving" would also break the match.
        EXPECT_EQ(log.Only({"Start", "Stop", "Error", "Question", "Saving"}), c.events) << c.name;
        EXPECT_FALSE(recorder.Recording()) << c.name;
        // A failed run leaves neither a target nor a temporary video behind.
        EXPECT_FALSE(std::filesystem::exists(c.target)) << c.name;
        EXPECT_FALSE(std::filesystem::exists(recorder.TempVideoFileName())) << c.name;
    }
}

TEST(Recording, ASecondRunThatFailsEarlyReportsNoSuccess) {
    REQUIRE_DISPLAY();
    const TTestWindow window(WindowArea, Stripes);
    QTemporaryDir folder;
    TOrvane recorder;
    TEventLog log;
    log.Attach(recorder);
    PrepareRecorder(recorder, WindowArea);
    // Both runs use the same recorder, so that a result left over from the first could show up in
    // the second.
    ASSERT_TRUE(recorder.StartRecording(folder.filePath("first.avi").toStdString()));
    RunFor(300);
    recorder.StopRecording();
    ASSERT_TRUE(WaitForRunEnd(recorder));
    EXPECT_TRUE(recorder.SaveSucceeded());

    recorder.ScreenArea().SetScreenWidth(0); // the first grab of the next run fails
    ASSERT_TRUE(recorder.StartRecording(folder.filePath("second.avi").toStdString()));
    ASSERT_TRUE(WaitForRunEnd(recorder));
    // The first run set this to true, so the second has to clear it even though it never reaches
    // its save.
    EXPECT_FALSE(recorder.SaveSucceeded());
    // The log covers both runs. One entry means that the first run reported success and the second
    // did not.
    EXPECT_EQ(log.Only({"Saving: Saving Success"}).size(), 1u);
}

TEST(Recording, AStopBeforeTheFirstPassKeepsTheScreenAsItsOneFrame) {
    REQUIRE_DISPLAY();
    const TTestWindow window(WindowArea, Stripes);
    struct Case {
        const char* codec; // uncompressed without one
        bool cancel;
    };
    for (const Case& c : std::vector<Case>{{nullptr, false}, {"H264", false}, {nullptr, true}}) {
        const std::string name = std::string(c.codec ? c.codec : "uncompressed") +
                                 (c.cancel ? ", cancelled" : ", stopped");
        TTestRecording run(WindowArea);
        // Does nothing for the cases without a codec, which keep the NoCompress set by
        // PrepareRecorder.
        UseCodec(run.Recorder, c.codec);
        // The stop comes while the recording thread is still telling of its start.
        std::atomic<bool> started = false, stopped = false;
        // Replaces the handler from Attach, so this test logs no "Start". It holds the recording
        // thread inside the callback until the request has been made, which puts the request ahead
        // of the first pass in every run.
        run.Recorder.OnStart = [&](TOrvane*) {
            started = true;
            while (!stopped)
                QThread::msleep(1);
        };
        ASSERT_TRUE(run.Recorder.StartRecording(run.Target)) << name;
        // Also ends if the thread finishes without raising OnStart, so a failed start is reported
        // by the next check and does not hang the test.
        while (!started && run.Recorder.ThreadRunning())
            RunFor(1);
        ASSERT_TRUE(started) << name;
        if (c.cancel)
            run.Recorder.CancelCapture();
        else
            run.Recorder.StopRecording();
        // Must follow the request. Set earlier, it would let the thread go on and capture frames
        // before the stop arrives.
        stopped = true;
        ASSERT_TRUE(WaitForRunEnd(run.Recorder)) << name;
        EXPECT_TRUE(run.Log.Only({"Error"}).empty()) << name;

        // A cancel discards the run: no file, and no frame is taken to stand in for the missing
        // pass.
        if (c.cancel) {
            EXPECT_FALSE(std::filesystem::exists(run.Target)) << name;
            EXPECT_EQ(run.Recorder.CapturedFrames(), 0) << name;
            continue;
        }
        ASSERT_TRUE(run.Recorder.SaveSucceeded()) << name;
        // A stop with nothing captured still takes one picture, so the saved file is not empty.
        EXPECT_EQ(run.Recorder.CapturedFrames(), 1) << name;
        auto probe = ProbeVideo(run.Target);
        EXPECT_EQ(probe["nb_frames"], "1") << name;
        EXPECT_EQ(probe["width"], "120") << name;
        // A field that ffprobe did not print reads as "" from the map, so this asks for a pixel
        // format it could identify.
        EXPECT_NE(probe["pix_fmt"], "") << name;
        EXPECT_EQ(DecoderWarnings(run.Target), "") << name;
        const std::vector<std::uint8_t> frame = DecodeFrame(run.Target, 0);
        ASSERT_EQ(frame.size(), 120u * 40u * 3u) << name;
        // Six samples from 10 to 110 along the middle row. The tolerance of 8 leaves room for what
        // H264 changes; at x 10 the offset is (20 * 120 + 10) * 3 = 7230.
        for (int x = 10; x < 120; x += 20) {
            const std::uint32_t expected = window.ColourAt(x);
            const std::uint8_t* p = &frame[(20 * 120 + x) * 3];
            for (int channel = 0; channel < 3; ++channel)
                EXPECT_NEAR(p[channel], (expected >> (16 - 8 * channel)) & 0xFF, 8)
                    << name << " at " << x;
        }
    }
}
