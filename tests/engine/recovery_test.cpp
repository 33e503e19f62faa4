// SPDX-License-Identifier: GPL-3.0-or-later
// Recordings left behind by a recorder that died, saved by the recovery: taken from a live
// recording with sound from the pipe microphone, as a kill would leave them.
#include "audio/wave_format.h"
#include "avi_test_files.h"
#include "engine/recording_folder.h"
#include "engine/recovery.h"
#include "engine/run_description.h"
#include "media_tools.h"
#include "pipe_microphone.h"
#include "recorder_fixture.h"
#include "test_window.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <bit>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vidmora;
namespace fs = std::filesystem;

namespace {

// Tests the recovery on copies of one real recording folder. The suite's set-up makes a live
// recording with known sound, copies its temporary folder while it runs and then cancels it. Each
// test puts a copy of that snapshot under a root of its own, changes it as its case needs, calls
// RecoverRecordings on the root and checks the reports and the files. The snapshot, the target and
// the fed samples are shared by all tests, so a test must alter only its own copy and leave the
// target's folder as it found it.
const TRect Area{100, 100, 64, 32};
// 8000 samples a second of 2 bytes each, one channel; it has to agree with the audio format chosen
// in the set-up.
constexpr std::uint32_t MicBytesPerSecond = 16000;
constexpr double SecondsBeforeTheKill = 3.0;

// A live recording with sound whose temporary folder is copied after a few seconds, as a
// process killed then would have left it; the live run is then cancelled.
class Recovery : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Without a display or a sound server nothing is recorded, and the checks at the head of
        // SetUp deal with that before a test touches the snapshot.
        if (!TXConnection().Valid() || !PulseServerAvailable()) return;
        RestoreServerState();
        const TTestWindow window(Area, {0x336699});
        TPipeMicrophone mic{"VIDMORA_MIC_FIFO", MicBytesPerSecond};
        TOrvane recorder;
        PrepareRecorder(recorder, Area);
        recorder.SetUseAudioRecord(true);
        recorder.SetAudioFormatIndex(Mono16bit8000Hz - 1);
        // Half a second more than is recorded, 56000 bytes in all, so the microphone does not run
        // dry before the folder is copied.
        Fed = KnownSamples(MicBytesPerSecond, SecondsBeforeTheKill + 0.5);
        ASSERT_TRUE(recorder.StartRecording(Target));
        // Feeding starts once the recorder listens, so the first fed sample can be in the
        // recording; ExpectWholeRecording relies on that.
        ASSERT_TRUE(WaitForRecordStreams(1));
        mic.Feed(Fed);
        RunFor(static_cast<int>(SecondsBeforeTheKill * 1000));
        // Copied while the recorder is still writing. After the cancel there would be nothing of
        // an interrupted run to copy.
        fs::copy(recorder.TempFolder(), Snapshot->path().toStdString());
        // A cancelled run saves nothing, so Target stays free for the recovered file.
        recorder.CancelCapture();
        ASSERT_TRUE(WaitForRunEnd(recorder));
    }
    // The static pointer is emptied here, which deletes the folder at the end of the suite and not
    // at program exit.
    static void TearDownTestSuite() { Snapshot.reset(); }

    void SetUp() override {
        REQUIRE_DISPLAY();
        REQUIRE_PULSE();
        ASSERT_TRUE(fs::exists(Snapshot->filePath(TempVideoName).toStdString()));
        // Target is the same path in all tests. A file left by an earlier one would count as a
        // taken name and change where the recovery saves.
        fs::remove(Target);
    }
    // A copy of the snapshot as a recording folder under the root of the test.
    std::string LeftBehind(const std::string& name = "Marrowby_left") {
        // Ends in a slash because callers append file names directly.
        const std::string folder = root.filePath(QString::fromStdString(name)).toStdString() + "/";
        // The folder must not hold an earlier copy, as fs::copy fails on files that exist. Tests
        // that loop have it removed before the next round.
        fs::copy(Snapshot->path().toStdString(), folder);
        return folder;
    }
    // The recovered file: ffprobe reads it without a message, the video holds all but the
    // last two seconds before the kill, the sound is as long as the video within a frame and
    // holds the fed samples from their start unbroken, amid silence.
    void ExpectWholeRecording(const std::string& file) {
        auto video = ProbeStream(file, "v");
        auto audio = ProbeStream(file, "a", TAllowedMessage::ChannelLayoutGuess);
        const double frameSeconds = 0.02; // Record_MSPF 20, played at 50 frames a second
        const double videoSeconds = std::stod(video["nb_frames"]) * frameSeconds;
        // For this sound nb_frames counts samples, so 8000 of them are one second.
        const double soundSeconds = std::stod(audio["nb_frames"]) / 8000.0;
        // 3 - 2 = 1 second, which is 50 frames at 0.02 seconds each.
        EXPECT_GE(videoSeconds, SecondsBeforeTheKill - 2);
        EXPECT_NEAR(soundSeconds, videoSeconds, frameSeconds);
        const std::string decodedText =
            Decode(file, "a", "-f s16le", TAllowedMessage::ChannelLayoutGuess);
        const std::optional<TFedStretch> stretch =
            FedStretch(TBytes(decodedText.begin(), decodedText.end()), Fed);
        // Has to stop the check here, as the lines below read the stretch.
        ASSERT_TRUE(stretch) << "the sound is not silence and the fed samples unbroken";
        EXPECT_EQ(stretch->FedFrom, 0u);
        // (3 - 2) * 16000 = 16000 bytes, one second of the fed sound.
        EXPECT_GE(stretch->Length, (SecondsBeforeTheKill - 2) * MicBytesPerSecond);
    }

    static inline std::unique_ptr<QTemporaryDir> Snapshot = std::make_unique<QTemporaryDir>();
    static inline QTemporaryDir TargetFolder;
    static inline const std::string Target = TargetFolder.filePath("killed.avi").toStdString();
    static inline TBytes Fed;
    QTemporaryDir root;
};

TEST_F(Recovery, ALeftRecordingIsSavedWhereItWasMeantToGo) {
    struct TCase {
        const char* Name;
        int CutFromVideo;   // bytes cut from the end of the video: a torn last chunk
        std::string Target; // the target the run was given (empty: the recording's own)
    };
    const std::string oddName =
        TargetFolder.filePath("a\nnew line, 'quotes' and \xff\xfe.avi").toStdString();
    for (const TCase& each : {TCase{"as left", 0, ""}, TCase{"a torn last chunk", 7, ""},
                              TCase{"a name of any bytes", 0, oddName}}) {
        SCOPED_TRACE(each.Name);
        const std::string target = each.Target.empty() ? Target : each.Target;
        fs::remove(target);
        const std::string folder = LeftBehind();
        const std::string video = folder + TempVideoName;
        // A cut of 7 bytes ends the file inside its last chunk; a cut of 0 leaves it as it was.
        fs::resize_file(video, fs::file_size(video) - each.CutFromVideo);
        if (!each.Target.empty()) {
            // The recovery learns the target from the description in the folder, so rewriting that
            // file is enough to send the save elsewhere. An empty text from the write means
            // success.
            std::optional<TRunDescription> description = ReadRunDescription(folder);
            ASSERT_TRUE(description);
            description->TargetFileName = each.Target;
            ASSERT_EQ(WriteRunDescription(folder, *description), "");
        }

        const std::vector<TRecoveryReport> reports =
            RecoverRecordings(nullptr, root.path().toStdString());
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].SavedFile, target);
        EXPECT_EQ(reports[0].Problem, "");
        if (each.Target.empty()) ExpectWholeRecording(target);
        EXPECT_TRUE(fs::is_regular_file(target));
        EXPECT_FALSE(fs::exists(folder)) << "the folder goes once the recording is saved";
        fs::remove(target);
    }
}

// A sound file that the save converts is converted again, over what a save that died left.
TEST_F(Recovery, ASoundFileIsConvertedAgain) {
    const std::string folder = LeftBehind();
    const std::string sound = root.filePath("float.wav").toStdString();
    // 2 * 8000 values over two channels make 8000 sample frames, the count expected of the saved
    // sound below.
    TBytes samples;
    for (int sample = 0; sample < 2 * 8000; ++sample)
        Put32(samples, std::bit_cast<std::uint32_t>(0.25f));
    WriteBytes(sound, WaveFile(SoundFormat(WAVE_FORMAT_IEEE_FLOAT, 32, 2), samples));
    // This text is no sound file, so a save that took the leftover for a finished conversion could
    // not give the stream checked below.
    std::ofstream(folder + ConvertedAudioName) << "what a save that died left";
    std::optional<TRunDescription> description = ReadRunDescription(folder);
    ASSERT_TRUE(description);
    // The sound file lies beside the recording folder, and the description leads the save to it.
    description->MergeAudioFile = sound;
    ASSERT_EQ(WriteRunDescription(folder, *description), "");

    const std::vector<TRecoveryReport> reports =
        RecoverRecordings(nullptr, root.path().toStdString());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].SavedFile, Target);
    EXPECT_EQ(reports[0].Problem, "");
    auto audio = ProbeStream(Target, "a", TAllowedMessage::ChannelLayoutGuess);
    EXPECT_EQ(audio["codec_name"], "pcm_s16le");
    EXPECT_EQ(audio["channels"], "2");
    EXPECT_EQ(audio["nb_frames"], "8000");
    EXPECT_FALSE(fs::exists(folder)) << "nothing of the conversion is left";
}

TEST_F(Recovery, ATakenNameGetsRecoveredBeforeItsExtension) {
    // Written after SetUp has cleared the target, so the name is taken when the recovery comes to
    // save.
    std::ofstream(Target) << "a file that took the name meanwhile";
    LeftBehind();
    const std::vector<TRecoveryReport> reports =
        RecoverRecordings(nullptr, root.path().toStdString());
    ASSERT_EQ(reports.size(), 1u);
    const std::string recovered = TargetFolder.filePath("killed (recovered).avi").toStdString();
    EXPECT_EQ(reports[0].SavedFile, recovered);
    ExpectWholeRecording(recovered);
    // The file that held the name first keeps its contents.
    std::ifstream kept(Target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}),
              "a file that took the name meanwhile");
    // The target folder outlives this test and SetUp clears only Target, so this second name has
    // to be removed here.
    fs::remove(recovered);
}

TEST_F(Recovery, FoldersOfLiveRecordersAndEmptyOnesAreNotReported) {
    const std::string live = LeftBehind("Marrowby_live");
    const int holder = ::open((live + LockFileName).c_str(), O_RDWR | O_CREAT, 0600);
    // A flock belongs to the open file and not to the process, so it also shuts out a recovery in
    // this same process that opens the file anew. It has to be held until the checks are done.
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    const std::string empty = root.filePath("Marrowby_empty").toStdString();
    fs::create_directory(empty);

    // Neither folder gives a report, though they end differently: the locked one stays and the
    // empty one is removed.
    EXPECT_TRUE(RecoverRecordings(nullptr, root.path().toStdString()).empty());
    EXPECT_TRUE(fs::exists(live + TempVideoName)) << "a live recorder's folder is left alone";
    EXPECT_FALSE(fs::exists(Target));
    EXPECT_FALSE(fs::exists(empty)) << "a folder with nothing to recover goes quietly";
    ::close(holder);
}

TEST_F(Recovery, AFolderWhoseSaveFailsIsKeptAndNamed) {
    const std::string folder = LeftBehind();
    std::optional<TRunDescription> description = ReadRunDescription(folder);
    ASSERT_TRUE(description);
    // The folder "gone" is never created, so the save has nowhere to write.
    description->TargetFileName = root.filePath("gone/killed.avi").toStdString();
    ASSERT_EQ(WriteRunDescription(folder, *description), "");

    const std::vector<TRecoveryReport> reports =
        RecoverRecordings(nullptr, root.path().toStdString());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].SavedFile, "");
    // The message has to name the folder, so that the user can find the recording that was kept.
    EXPECT_NE(RecoveryMessage(reports[0]).find(folder), std::string::npos);
    EXPECT_TRUE(fs::exists(folder + TempVideoName));
}

} // namespace

// Files planted in a recording folder (links, pipes, a description far too large) are not
// followed, waited on or written: the folder is left as it is and named, nothing outside it
// changes, and the recovery ends at once.
TEST_F(Recovery, PlantedFilesLeaveTheFolderAsItIsAndNamed) {
    const std::string outside = root.filePath("outside.wav").toStdString();
    const std::string lockTarget = root.filePath("made-through-the-lock").toStdString();
    struct TCase {
        std::string File;
        std::function<void(const std::string& path)> Plant;
    };
    const auto linkTo = [](const std::string& to) {
        // Captures the path by value, because the returned function runs long after linkTo's
        // argument is gone.
        return [to](const std::string& path) { fs::create_symlink(to, path); };
    };
    const auto pipe = [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); };
    const auto large = [](const std::string& path) {
        // One byte more than the largest description that is accepted.
        std::ofstream(path) << std::string(MostDescriptionBytes + 1, ' ');
    };
    const std::vector<TCase> cases = {
        {DescriptionFileName, linkTo("/dev/zero")},
        {DescriptionFileName, pipe},
        {DescriptionFileName, large},
        {TempVideoName, linkTo("/dev/zero")},
        {TempVideoName, pipe},
        {KeyJournalName(TempVideoName), pipe},
        {TempAudioName, linkTo(outside)},
        {LockFileName, linkTo(lockTarget)},
    };
    for (const TCase& each : cases) {
        SCOPED_TRACE(each.File);
        // Written afresh each round, so a change made in one case cannot be mistaken for one made
        // in the next.
        std::ofstream(outside) << "a file of the user's elsewhere";
        const std::string folder = LeftBehind();
        // The snapshot's own file has to go first, since neither a link nor a pipe can be made
        // over an existing name. Removing a file that is not there does no harm.
        fs::remove(folder + each.File);
        each.Plant(folder + each.File);
        // Runs on a thread of its own so that a recovery that waits on a planted file shows as a
        // time-out after 5 seconds.
        auto recovery = std::async(std::launch::async, [this] {
            return RecoverRecordings({}, root.path().toStdString());
        });
        ASSERT_EQ(recovery.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        const std::vector<TRecoveryReport> reports = recovery.get();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].SavedFile, "");
        // The report names the very file that stopped the recovery, not just its folder.
        EXPECT_NE(reports[0].Problem.find(folder + each.File), std::string::npos)
            << reports[0].Problem;
        EXPECT_NE(RecoveryMessage(reports[0]).find("it is kept in " + folder), std::string::npos);
        // symlink_status looks at the link itself. A plain exists would follow it and call the
        // lock's link missing, as its target is never made.
        EXPECT_TRUE(fs::exists(fs::symlink_status(folder + each.File)));
        // Where the video is the planted file, the line above has already checked it.
        EXPECT_TRUE(fs::exists(folder + TempVideoName) || each.File == TempVideoName);
        EXPECT_FALSE(fs::exists(Target));
        std::ifstream in(outside);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
                  "a file of the user's elsewhere");
        // The planted lock file points to a path that does not exist. Opening it with O_CREAT and
        // following the link would create a file there, outside the folder.
        EXPECT_FALSE(fs::exists(lockTarget));
        // Clears the name for the next round's copy. Links are removed themselves, so the files
        // they point to stay.
        fs::remove_all(folder);
    }
}
