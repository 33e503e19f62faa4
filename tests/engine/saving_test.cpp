#include "avi_test_files.h"
#include "media_tools.h"
#include "recorder_fixture.h"
#include "test_window.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <filesystem>
#include <fstream>

using namespace vidmora;

namespace {

const TRect WindowArea{100, 100, 64, 32};

} // namespace

TEST(Saving, AWaveFileIsMergedBesideTheVideo) {
    REQUIRE_DISPLAY();
    const TTestWindow window(WindowArea, {0x336699});
    QTemporaryDir folder;
    const std::string wave = folder.filePath("sound.wav").toStdString();
    const TBytes samples = Sound(3 * static_cast<int>(SampleRate)); // three seconds
    WriteBytes(wave, WaveFile(PcmFormat(TWaveFormatKind::Extensible), samples));
    const std::string target = folder.filePath("merged.avi").toStdString();

    TOrvane recorder;
    TEventLog log;
    log.Attach(recorder);
    PrepareRecorder(recorder, WindowArea);
    recorder.SetMergeAudioFile(wave);
    ASSERT_TRUE(recorder.StartRecording(target));
    RunFor(1500);
    recorder.StopRecording();
    ASSERT_TRUE(WaitForRunEnd(recorder));
    ASSERT_TRUE(recorder.SaveSucceeded()) << ::testing::PrintToString(log.Entries());

    auto video = ProbeStream(target, "v");
    auto audio = ProbeStream(target, "a");
    EXPECT_EQ(video["nb_streams"], "2");
    EXPECT_EQ(video["nb_frames"],
              std::to_string(recorder.CapturedFrames() + recorder.DroppedFrames()));
    EXPECT_EQ(audio["sample_rate"], "8000");
    EXPECT_EQ(audio["nb_frames"], std::to_string(samples.size() / 2)); // every sample of the file
    const std::string decoded = Decode(target, "a", "-f s16le");
    EXPECT_EQ(TBytes(decoded.begin(), decoded.end()), samples);
}

TEST(Saving, StoppingTheSaveKeepsTheRecording) {
    REQUIRE_DISPLAY();
    const TTestWindow window(WindowArea, {0x336699});
    QTemporaryDir folder;
    const std::string target = folder.filePath("aborted.avi").toStdString();
    TOrvane recorder;
    TEventLog log;
    log.Attach(recorder);
    recorder.OnSaving = [&](TOrvane*, int percent, const std::string& caption, bool& continueWork) {
        if (percent == 100) log.Add("Saving: " + caption);
        if (percent >= 40) continueWork = false;
    };
    PrepareRecorder(recorder, WindowArea);
    ASSERT_TRUE(recorder.StartRecording(target));
    RunFor(1000);
    recorder.StopRecording();
    ASSERT_TRUE(WaitForRunEnd(recorder));

    const std::vector<std::string> events = log.Only({"Stop", "Error", "Saving"});
    ASSERT_EQ(events.size(), 4u) << ::testing::PrintToString(events);
    EXPECT_EQ(events[0], "Stop");
    EXPECT_EQ(events[1], "Error: Error: user abort!");
    EXPECT_EQ(events[2], "Stop");
    EXPECT_EQ(events[3].rfind(
                  "Error: The recording was not saved; it is kept in " + recorder.TempFolder(), 0),
              0u)
        << events[3];
    EXPECT_FALSE(recorder.SaveSucceeded());
    // The kept file is a whole recording.
    const std::string kept = events[3].substr(events[3].find(recorder.TempFolder()));
    EXPECT_TRUE(std::filesystem::exists(kept));
    EXPECT_EQ(ProbeStream(kept, "v")["nb_frames"],
              std::to_string(recorder.CapturedFrames() + recorder.DroppedFrames()));
    std::filesystem::remove(kept);
}

TEST(Saving, NotificationsAtTheEndOfASavedRecordingComeInOrder) {
    REQUIRE_DISPLAY();
    const TTestWindow window(WindowArea, {0x336699});
    QTemporaryDir folder;
    const std::string target = folder.filePath("ordered.avi").toStdString();
    std::ofstream(target) << "an older recording of the same name";
    TOrvane recorder;
    TEventLog log;
    log.Attach(recorder);
    recorder.OnDeleting = [&](TOrvane*, int percent, const std::string& caption, bool&) {
        log.Add("Deleting: " + std::to_string(percent) + " " + caption);
    };
    PrepareRecorder(recorder, WindowArea);
    ASSERT_TRUE(recorder.StartRecording(target));
    RunFor(500);
    recorder.StopRecording();
    ASSERT_TRUE(WaitForRunEnd(recorder));

    EXPECT_EQ(log.Only({"Stop", "Deleting", "Saving", "Error"}),
              (std::vector<std::string>{
                  "Deleting: 100 ", // no temporary video before the run
                  "Stop",           // the loop has ended
                  "Deleting: 2 Deleting Temp File", "Deleting: 100 ",     // the older target file
                  "Saving: Saving Video...", "Saving: Saving Success...", // the save
                  "Deleting: 2 Deleting Temp File", "Deleting: 100 ",     // the temporary video
                  "Deleting: 100 ",                                       // no temporary sound
              }));
    EXPECT_EQ(ProbeStream(target, "v")["nb_frames"],
              std::to_string(recorder.CapturedFrames() + recorder.DroppedFrames()));
}
