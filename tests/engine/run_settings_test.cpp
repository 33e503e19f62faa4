// SPDX-License-Identifier: GPL-3.0-or-later
// A running recording keeps the settings it started with: whatever the user interface sets
// meanwhile, the file's rate, size, depth, codec and duration are those of the start. And
// the recorder can be destroyed in every state without a hang or a stray event.
#include "platform/avi/video_codec.h"
#include "recorder_fixture.h"
#include "test_window.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

using namespace vidmora;

namespace {

const TRect WindowArea{100, 100, 120, 40};

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Runs Work on this thread; a hang of more than Seconds ends the test program with a message
// instead of holding the whole test run.
void WithinSeconds(int seconds, const std::string& what, const std::function<void()>& work) {
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock guard(lock);
        if (!finished.wait_for(guard, std::chrono::seconds(seconds), [&] { return done; })) {
            std::fprintf(stderr, "hang: %s took longer than %d s\n", what.c_str(), seconds);
            std::abort();
        }
    });
    work();
    {
        std::lock_guard guard(lock);
        done = true;
    }
    finished.notify_one();
    watchdog.join();
}

} // namespace

TEST(RunSettings, SettingsChangedDuringARecordingLeaveTheFileAsItStarted) {
    REQUIRE_DISPLAY();
    const TTestWindow window(WindowArea, {0xFF0000, 0x00FF00, 0x0000FF});
    struct Case {
        const char* what;
        std::function<void(TOrvane&)> change;
    };
    const std::vector<Case> cases = {
        {"Record_MSPF 20 -> 100", [](TOrvane& r) { r.SetRecord_MSPF(100); }},
        {"PlayBack_FPS 50 -> 5", [](TOrvane& r) { r.SetPlayBack_FPS(5); }},
        {"Colors 32 -> 8 bits", [](TOrvane& r) { r.SetColors(pf8bit); }},
        {"area 120x40 -> 200x100",
         [](TOrvane& r) {
             r.ScreenArea().SetRect(TRect{100, 100, 200, 100});
         }},
        {"compress after recording with H264",
         [](TOrvane& r) {
             r.SetSelectedCompressor(r.FindCompressor(FourCCFromText("H264")));
             r.SetRecordType(CompressAfterRecord);
         }},
        {"key frames, quality and sound",
         [](TOrvane& r) {
             r.SetKeyFramesEvery(1);
             r.SetCompressionQuality(1);
             r.SetUseAudioRecord(true);
             r.SetMergeAudioFile("/nonexistent/sound.wav");
         }},
    };
    for (const Case& c : cases) {
        TTestRecording run(WindowArea);
        TOrvane& recorder = run.Recorder;
        TEventLog& log = run.Log;
        const std::string& target = run.Target;
        recorder.SetRecord_MSPF(20);
        recorder.SetPlayBack_FPS(50);

        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(recorder.StartRecording(target)) << c.what;
        RunFor(700);
        c.change(recorder);
        RunFor(1300);
        recorder.StopRecording();
        const double recorded = MillisecondsSince(start);
        ASSERT_TRUE(WaitForRunEnd(recorder)) << c.what;
        EXPECT_TRUE(recorder.SaveSucceeded()) << c.what << ::testing::PrintToString(log.Entries());
        EXPECT_TRUE(log.Only({"Error"}).empty())
            << c.what << ::testing::PrintToString(log.Entries());

        auto probe = ProbeVideo(target);
        EXPECT_EQ(probe["streams"], "1") << c.what;
        EXPECT_EQ(probe["codec_name"], "rawvideo") << c.what;
        EXPECT_EQ(probe["pix_fmt"], "bgra") << c.what;
        EXPECT_EQ(probe["width"], "120") << c.what;
        EXPECT_EQ(probe["height"], "40") << c.what;
        EXPECT_EQ(probe["r_frame_rate"], "50/1") << c.what;
        // Every 20 ms of the recording has its position: the file lasts as long as the run.
        const double frames = std::stod(probe["nb_frames"].empty() ? "0" : probe["nb_frames"]);
        EXPECT_GT(frames, 0.8 * recorded / 20) << c.what;
        EXPECT_LT(frames, 1.05 * recorded / 20) << c.what;
        EXPECT_EQ(DecoderWarnings(target), "") << c.what;
    }
}

TEST(RunSettings, TheRecorderCanBeDestroyedInEveryState) {
    REQUIRE_DISPLAY();
    const TTestWindow window(WindowArea, {0x336699});
    struct Case {
        const char* what;
        // Brings the recorder into the state; the target is written only by a save.
        std::function<void(TOrvane&, TEventLog&, const std::string& target)> enter;
        bool targetWritten;
    };
    const auto record = [](TOrvane& recorder, TEventLog&, const std::string& target) {
        ASSERT_TRUE(recorder.StartRecording(target));
        RunFor(500);
    };
    const std::vector<Case> cases = {
        {"idle", [](TOrvane&, TEventLog&, const std::string&) {}, false},
        {"previewing",
         [](TOrvane& recorder, TEventLog&, const std::string&) {
             recorder.SetPreview(true);
             RunFor(300);
         },
         false},
        {"recording", record, false},
        {"saving",
         [&](TOrvane& recorder, TEventLog& log, const std::string& target) {
             // Each step of the save takes a while, so that the recorder goes while it saves.
             const auto saving = std::make_shared<std::atomic<bool>>(false);
             recorder.OnSaving = [saving](TOrvane*, int, const std::string&, bool&) {
                 *saving = true;
                 std::this_thread::sleep_for(std::chrono::milliseconds(20));
             };
             record(recorder, log, target);
             recorder.StopRecording();
             while (!*saving)
                 RunFor(10);
         },
         true},
        {"question open",
         [](TOrvane& recorder, TEventLog& log, const std::string& target) {
             // No compressor chosen: the run asks whether to use the default one and gets
             // its answer only after the recorder began to go.
             const auto asked = std::make_shared<std::atomic<bool>>(false);
             recorder.OnQuestion = [asked, &log](TOrvane*, const TUserQuestion& question) {
                 log.Add("Question: " + question.Text);
                 *asked = true;
                 std::this_thread::sleep_for(std::chrono::milliseconds(300));
                 return true;
             };
             recorder.SetRecordType(CompressOnFly);
             recorder.SetSelectedCompressor(-1);
             ASSERT_TRUE(recorder.StartRecording(target));
             while (!*asked)
                 RunFor(10);
         },
         false},
    };
    for (const Case& c : cases) {
        QTemporaryDir folder;
        const std::string target = folder.filePath("Capture.avi").toStdString();
        auto recorder = std::make_unique<TOrvane>();
        TEventLog log;
        log.Attach(*recorder);
        PrepareRecorder(*recorder, WindowArea);
        const std::string tempVideo = recorder->TempVideoFileName();
        const std::string tempAudio = recorder->TempAudioFileName();
        c.enter(*recorder, log, target);

        WithinSeconds(20, std::string("destroying the recorder while ") + c.what,
                      [&] { recorder.reset(); });
        const std::size_t eventsAtTheEnd = log.Entries().size();
        RunFor(300); // whatever was posted to this thread arrives now
        EXPECT_EQ(log.Entries().size(), eventsAtTheEnd)
            << c.what << ::testing::PrintToString(log.Entries());
        EXPECT_FALSE(std::filesystem::exists(tempVideo)) << c.what;
        EXPECT_FALSE(std::filesystem::exists(tempAudio)) << c.what;
        EXPECT_EQ(std::filesystem::exists(target), c.targetWritten) << c.what;
        if (c.targetWritten) {
            EXPECT_EQ(ProbeVideo(target)["width"], "120") << c.what;
        }
    }
}
