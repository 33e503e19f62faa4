// SPDX-License-Identifier: GPL-3.0-or-later
// A recording thrown away after frames were written goes into the desktop's trash, playable and
// under the name it was to have; one that recorded nothing leaves the trash as it was.
#include "audio/wave_format.h"
#include "engine/desktop_trash.h"
#include "event_wait.h"
#include "media_tools.h"
#include "modal_script.h"
#include "other_user.h"
#include "own_trash.h"
#include "pipe_microphone.h"
#include "platform/avi/icm.h"
#include "recorder_fixture.h"
#include "selection/free_hand_window.h"
#include "small_file_system.h"
#include "synthetic_input.h"
#include "test_window.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <X11/keysym.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/stat.h>

using namespace vidmora;
namespace fs = std::filesystem;

namespace {

// Records a small area of the display, throws the run away in different ways and compares what is
// then in a private trash, at the target path and in the recorder's own reports. The recorder
// tests follow one order: the trash object first, then the recorder, a run of RecordMs, the
// ending, the wait for the run's end, and only then the look at the disk. Because every test or
// case has its own TOwnTrash, the full list of entries can be compared, and a stray extra file
// fails as surely as a missing one. The last test leaves the recorder out and calls
// MoveToDesktopTrash on a small mounted disk.
const TRect Area{100, 100, 64, 32};
constexpr std::uint32_t MicBytesPerSecond = 16000; // the pipe microphone: 8000 Hz, mono, 16 bits
// At 20 ms a frame this is about 75 frames, so the checks for at least 10 frames leave plenty of
// room for a slow machine.
constexpr int RecordMs = 1500;

// How a run is thrown away.
enum class TEnding { EscKey, CancelCapture, RecorderDestroyed };

// Takes the owning pointer by reference because one of the endings destroys the recorder, after
// which the caller's pointer is null. The function has to return void for ASSERT_TRUE to compile,
// and a failure there leaves this function only, not the test that called it.
void EndRun(std::unique_ptr<TOrvane>& recorder, TEnding ending) {
    switch (ending) {
    case TEnding::EscKey:
        TSyntheticInput().Key(XK_Escape);
        break;
    case TEnding::CancelCapture:
        recorder->CancelCapture();
        break;
    case TEnding::RecorderDestroyed:
        recorder.reset();
        // Nothing is left to wait for, and falling through to the wait below would dereference a
        // null pointer.
        return;
    }
    ASSERT_TRUE(WaitForRunEnd(*recorder));
}

// Reads through the stream's buffer, so blanks and line ends are kept. A file that cannot be
// opened gives an empty string, which then fails the comparison with the expected text.
std::string FileText(const std::string& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

// Each case pairs a record type with a way of ending, so that the trash is reached from plain,
// compressing and compress-afterwards runs, and also from the destructor.
TEST(DiscardedRecording, GoesIntoTheTrashUnderItsTargetsNameWithItsSound) {
    REQUIRE_DISPLAY();
    const TTestWindow window(Area, {0x336699, 0xFFCC00});
    struct TCase {
        const char* Name;
        TTypeRecord Type;
        bool Sound;
        TEnding Ending;
        const char* Codec; // what the file in the trash holds
    };
    for (const TCase& each : {
             TCase{"Esc, uncompressed", NoCompress, false, TEnding::EscKey, "rawvideo"},
             TCase{"Esc, with the microphone's sound", NoCompress, true, TEnding::EscKey,
                   "rawvideo"},
             TCase{"cancelled while compressing", CompressOnFly, false, TEnding::CancelCapture,
                   "utvideo"},
             TCase{"cancelled, to be compressed after recording", CompressAfterRecord, false,
                   TEnding::CancelCapture, "utvideo"},
             TCase{"the recorder destroyed during the run", NoCompress, false,
                   TEnding::RecorderDestroyed, "rawvideo"},
         }) {
        SCOPED_TRACE(each.Name);
        // Leaves out this case alone where there is no sound server; GTEST_SKIP would end the
        // whole test and lose the cases after it.
        if (each.Sound && !PulseServerAvailable()) continue;
        if (each.Sound) RestoreServerState();
        const TOwnTrash trash;
        QTemporaryDir folder;
        const std::string target = folder.filePath("Capture2026-12-14-10-00-00.avi").toStdString();
        // Held by pointer so that EndRun can destroy it in the middle of a run.
        auto recorder = std::make_unique<TOrvane>();
        TEventLog log;
        log.Attach(*recorder);
        PrepareRecorder(*recorder, Area);
        recorder->SetRecordType(each.Type);
        recorder->GetVideoCompressors();
        // The same compressor is selected in every case, so the record type alone decides whether
        // rawvideo or utvideo is expected.
        recorder->SetSelectedCompressor(recorder->FindCompressor(mmioFOURCC('U', 'L', 'R', 'G')));
        recorder->SetUseAudioRecord(each.Sound);
        recorder->SetAudioFormatIndex(Mono16bit8000Hz - 1);
        // Asked for now, because the recorder is gone by the time the folder is checked.
        const std::string tempFolder = recorder->TempFolder();
        std::string told; // what the recorder said of the trash
        recorder->OnMovedToTrash = [&told](TOrvane*, const std::string& pathInTrash) {
            told = pathInTrash;
        };
        TPipeMicrophone mic{"VIDMORA_MIC_FIFO", MicBytesPerSecond};

        ASSERT_TRUE(recorder->StartRecording(target));
        if (each.Sound) {
            // Feeding starts only once the recorder's stream is there to take the samples.
            ASSERT_TRUE(WaitForRecordStreams(1));
            // Five seconds of samples outlast the run of 1.5 seconds, so the sound does not run
            // dry before the ending.
            mic.Feed(KnownSamples(MicBytesPerSecond, 5.0));
        }
        RunFor(RecordMs);
        EndRun(recorder, each.Ending);
        mic.Stop();
        // After RecorderDestroyed the pointer is null and the short circuit gives false; otherwise
        // the answer must be read before the reset below.
        const bool saved = recorder && recorder->SaveSucceeded();
        // Destroyed before the disk is looked at, so that the check of the temporary folder covers
        // what the destructor leaves behind as well.
        recorder.reset();

        const std::string inTrash = trash.File("Capture2026-12-14-10-00-00.avi");
        // A trashed file is a pair: the content under files and its record under info, with the
        // same name plus .trashinfo.
        EXPECT_EQ(trash.Entries(),
                  (std::vector<std::string>{"files/Capture2026-12-14-10-00-00.avi",
                                            "info/Capture2026-12-14-10-00-00.avi.trashinfo"}))
            << ::testing::PrintToString(log.Entries());
        // The record names the target as the place to restore to, although nothing is found there
        // any more.
        EXPECT_EQ(trash.OriginalPath("Capture2026-12-14-10-00-00.avi"), target);
        // A recorder being destroyed tells its owner nothing.
        EXPECT_EQ(told, each.Ending == TEnding::RecorderDestroyed ? "" : inTrash);
        EXPECT_FALSE(fs::exists(target));
        // A trashed run does not count as saved, unlike one that had to be kept at its target for
        // want of a trash.
        EXPECT_FALSE(saved);
        EXPECT_FALSE(fs::exists(tempFolder)) << "the recorder's folder is left behind";
        // The missing file has already failed the check of the entries; probing it would add
        // nothing.
        if (!fs::exists(inTrash)) continue;
        const auto video = ProbeStream(inTrash, "v");
        EXPECT_EQ(video.at("codec_name"), each.Codec);
        EXPECT_GE(std::stoi(video.at("nb_frames")), 10);
        // The count is that of the whole file, although it is read through the video stream:
        // picture and sound make 2.
        EXPECT_EQ(video.at("nb_streams"), each.Sound ? "2" : "1");
        if (each.Sound) {
            const auto sound = ProbeStream(inTrash, "a", TAllowedMessage::ChannelLayoutGuess);
            // One audio frame is one sample here, so 12000 of them are 1.5 seconds. That matches
            // 75 pictures of 0.02 seconds, and the tolerance of 0.02 seconds is one picture, or
            // 160 samples.
            const double soundSeconds = std::stod(sound.at("nb_frames")) / 8000.0;
            EXPECT_NEAR(soundSeconds, std::stod(video.at("nb_frames")) * 0.02, 0.02);
        }
    }
}

// Esc while the area is being selected ends a run before it recorded anything; so does a
// first grab that fails.
TEST(DiscardedRecording, NothingRecordedLeavesTheTrashAsItWas) {
    REQUIRE_DISPLAY();
    for (const bool selecting : {true, false}) {
        SCOPED_TRACE(selecting ? "Esc during the area selection" : "the first grab fails");
        const TOwnTrash trash;
        QTemporaryDir folder;
        const std::string target = folder.filePath("never.avi").toStdString();
        TOrvane recorder;
        // The second case asks for an area of zero width. StartRecording still returns true for
        // it, and the run then ends by itself without a frame.
        PrepareRecorder(recorder, selecting ? Area : TRect{10, 10, 0, 20});
        if (selecting) {
            recorder.ScreenArea().SetScreenRegion(FreeHand);
            bool opened = false;
            // Set up before StartRecording, since that call is what brings up the selection
            // window.
            RunWhenShown([&recorder] { return recorder.FreeHandWindow(); },
                         [&opened](QDialog&) {
                             opened = true;
                             TSyntheticInput().Key(XK_Escape);
                         });
            EXPECT_FALSE(recorder.StartRecording(target));
            // Both halves are needed: without opened, the wait would be over at once if the window
            // had not yet appeared.
            ASSERT_TRUE(WaitFor([&] { return opened && !recorder.FreeHandWindow(); }, 10000));
            // Gives a recording that wrongly began after the window closed time to show itself.
            RunFor(300);
        } else {
            ASSERT_TRUE(recorder.StartRecording(target));
        }
        ASSERT_TRUE(WaitForRunEnd(recorder));
        EXPECT_EQ(recorder.CapturedFrames(), 0);
        EXPECT_EQ(trash.Entries(), std::vector<std::string>{});
        EXPECT_FALSE(fs::exists(target));
    }
}

// The recording goes beside a file that is already at its target, and into the trash from
// there; the file stays as it was.
TEST(DiscardedRecording, AFileAtTheTargetStaysAsItWas) {
    REQUIRE_DISPLAY();
    const TTestWindow window(Area, {0x336699});
    const TOwnTrash trash;
    QTemporaryDir folder;
    const std::string target = folder.filePath("Capture.avi").toStdString();
    // The temporary stream is closed at the end of this statement, so the text is on the disk
    // before the recorder looks at the target.
    std::ofstream(target) << "an earlier file";
    TOrvane recorder;
    PrepareRecorder(recorder, Area);
    ASSERT_TRUE(recorder.StartRecording(target));
    RunFor(RecordMs);
    recorder.CancelCapture();
    ASSERT_TRUE(WaitForRunEnd(recorder));

    EXPECT_EQ(FileText(target), "an earlier file");
    EXPECT_EQ(trash.Entries(),
              (std::vector<std::string>{"files/Capture (cancelled).avi",
                                        "info/Capture (cancelled).avi.trashinfo"}));
    // The place to restore to is the name beside the target, so a restore does not meet the
    // earlier file.
    EXPECT_EQ(trash.OriginalPath("Capture (cancelled).avi"),
              folder.filePath("Capture (cancelled).avi").toStdString());
    EXPECT_EQ(ProbeStream(trash.File("Capture (cancelled).avi"), "v").at("codec_name"), "rawvideo");
    // Hidden files are listed too, so that a leftover with a leading dot would be noticed.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"Capture.avi"});
}

// Where no trash folder can be made, the recording stays at its target, saved as usual, and
// the recorder says so; nothing is put anywhere else.
TEST(DiscardedRecording, WithoutATrashItStaysAtItsTarget) {
    REQUIRE_DISPLAY();
    const TTestWindow window(Area, {0x336699});
    const TOwnTrash trash;
    // A regular file in the place of the data folder makes every attempt to create a folder below
    // it fail, even for root, whom missing permissions would not stop.
    const std::string notAFolder = trash.DataHome() + "/data";
    std::ofstream(notAFolder) << "a file where the data folder would be";
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(notAFolder));
    QTemporaryDir folder;
    const std::string target = folder.filePath("Capture.avi").toStdString();
    TOrvane recorder;
    TEventLog log;
    log.Attach(recorder);
    PrepareRecorder(recorder, Area);
    // Taken before the run, to be compared with the listing after it.
    const QStringList inCurrentFolder = QDir().entryList();
    ASSERT_TRUE(recorder.StartRecording(target));
    RunFor(RecordMs);
    recorder.CancelCapture();
    ASSERT_TRUE(WaitForRunEnd(recorder));

    EXPECT_TRUE(recorder.SaveSucceeded());
    // The list must equal this single entry, so the notice has to come exactly once and name both
    // the folder that failed and the file that was kept.
    EXPECT_EQ(log.Only({"Error"}),
              std::vector<std::string>{"Error: The cancelled recording could not be moved to the "
                                       "trash (no trash folder can be made in " +
                                       notAFolder + "); it is kept in " + target});
    ASSERT_TRUE(fs::exists(target));
    EXPECT_GE(std::stoi(ProbeStream(target, "v").at("nb_frames")), 10);
    EXPECT_EQ(QDir().entryList(), inCurrentFolder) << "Qt's stand-in trash in the current folder";
}

// On a shared disk another user may prepare the trash folders: only a sticky $topdir/.Trash
// (not a link) or a $topdir/.Trash-$uid of the user's own, 0700, takes the file; otherwise it is
// copied into the home trash, and nothing of the other user's gets it or is followed.
TEST(DiscardedRecording, TheTrashOfASharedDiskFollowsTheTrashRules) {
    const TOtherUser other;
    // Planting folders that belong to someone else takes a second user, so without one there is
    // nothing to test.
    if (!other.Made()) GTEST_SKIP() << "no second user (needs root)";
    const std::string uid = std::to_string(::geteuid());
    struct TCase {
        const char* What;
        std::string Plant;  // run as the other user in the disk's top folder
        std::string Shared; // run as the user: what an administrator made
        std::string Lands;  // where the file goes, under the disk's top ("": the home trash)
    };
    const std::vector<TCase> cases = {
        {"nothing prepared", "", "", ".Trash-" + uid + "/files/Capture.avi"},
        {"the other user's .Trash-uid, open to all, and a .Trash that is not sticky",
         "mkdir -m 0777 .Trash-" + uid + " .Trash && mkdir -m 0777 .Trash/" + uid, "", ""},
        {"a .Trash-uid that is a link", "mkdir -m 0777 theirs && ln -s theirs .Trash-" + uid, "",
         ""},
        {"a sticky .Trash whose uid folder is a link", "mkdir -m 0777 theirs",
         "mkdir -m 1777 .Trash && ln -s theirs .Trash/" + uid,
         ".Trash-" + uid + "/files/Capture.avi"},
        {"a sticky .Trash", "", "mkdir -m 1777 .Trash", ".Trash/" + uid + "/files/Capture.avi"},
    };
    for (const TCase& each : cases) {
        SCOPED_TRACE(each.What);
        const TOwnTrash trash;
        const TSmallFileSystem disk("1m");
        ASSERT_TRUE(disk.Mounted());
        // The mode usual for /tmp: both users can create entries in the top folder, but neither
        // can remove or rename those of the other.
        ASSERT_EQ(::chmod(disk.Path().c_str(), 01777), 0);
        const std::string top = disk.Path();
        if (!each.Plant.empty()) {
            // The other user goes first, so that the folder theirs belongs to that user before a
            // link to it is made. mkdir with -m sets the mode whatever the umask is.
            ASSERT_EQ(other.Run("cd " + top + " && " + each.Plant), 0);
        }
        if (!each.Shared.empty()) {
            // Judged by the text that comes back, which is empty when mkdir and ln succeed.
            ASSERT_EQ(RunCommand("cd " + top + " && " + each.Shared), "");
        }
        const std::string file = disk.FilePath("Capture.avi");
        std::ofstream(file) << "the recording";
        std::string inTrash, problem;
        ASSERT_TRUE(MoveToDesktopTrash(file, inTrash, problem)) << problem;
        // The file must leave the disk also when it had to be copied to the home trash.
        EXPECT_FALSE(fs::exists(file));
        const std::string expected =
            each.Lands.empty() ? trash.File("Capture.avi") : top + "/" + each.Lands;
        EXPECT_EQ(inTrash, expected);
        EXPECT_EQ(FileText(expected), "the recording");
        if (each.Lands.empty()) {
            EXPECT_EQ(trash.OriginalPath("Capture.avi"), file);
            std::string found;
            // Searches with the other user's rights, so a copy that user could reach anywhere on
            // the disk would be listed. Messages about folders closed to that user are dropped,
            // and so is the exit status, which they would make nonzero.
            other.Run("find " + top + " -name Capture.avi 2>/dev/null", &found);
            EXPECT_EQ(found, "");
        } else {
            struct stat status {};
            // Two steps up, past Capture.avi and files, lead to the trash folder itself:
            // .Trash-0/files/Capture.avi gives .Trash-0.
            ASSERT_EQ(::stat(fs::path(expected).parent_path().parent_path().c_str(), &status), 0);
            // The mask keeps the setuid, setgid and sticky bits along with the permissions, so
            // none of them may be set either.
            EXPECT_EQ(status.st_mode & 07777, 0700u);
            EXPECT_EQ(status.st_uid, ::geteuid());
        }
    }
}
