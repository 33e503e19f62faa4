// SPDX-License-Identifier: GPL-3.0-or-later
#include "avi_test_files.h"
#include "engine/recording_folder.h"
#include "engine/save_target.h"
#include "engine/temp_files.h"
#include "folder_files.h"
#include "media_tools.h"
#include "other_user.h"
#include "platform/avi/avi_file_settings.h"
#include "platform/avi/avi_read_stream.h"
#include "platform/avi/media_container.h"
#include "recorder_fixture.h"
#include "small_file_system.h"
#include "test_window.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vidmora;

namespace {

// Records a small screen area with a test window placed over it, then checks what the end of the
// run leaves behind: the target, the temporary folder and the order of the notifications. A test
// sets up the recorder first, starts it, lets it run for a while, stops it and waits for the run's
// end, because the save belongs to the run and its result counts only after that. Runs that are
// refused or hit a full disk end by themselves, without a stop. The size matters to the sums
// below: at 32 bits a frame takes 64 × 32 × 4 = 8192 bytes.
const TRect WindowArea{100, 100, 64, 32};

} // namespace

// The sound lasts 3 s and the recording only about 1.5 s, so the test also shows that the save
// does not cut the sound off at the picture's end.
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
    // The sound file has to be named before the start, as a run keeps the settings it began with.
    recorder.SetMergeAudioFile(wave);
    ASSERT_TRUE(recorder.StartRecording(target));
    RunFor(1500);
    recorder.StopRecording();
    ASSERT_TRUE(WaitForRunEnd(recorder));
    ASSERT_TRUE(recorder.SaveSucceeded()) << ::testing::PrintToString(log.Entries());

    auto video = ProbeStream(target, "v");
    auto audio = ProbeStream(target, "a");
    EXPECT_EQ(video["nb_streams"], "2");
    // A dropped frame still takes a position in an AVI file, so the length is the sum of both
    // counters. Counting only captured frames would fail whenever the machine was slow.
    EXPECT_EQ(video["nb_frames"],
              std::to_string(recorder.CapturedFrames() + recorder.DroppedFrames()));
    EXPECT_EQ(audio["sample_rate"], "8000");
    // A sample takes two bytes, so the 48000 bytes of three seconds at 8000 Hz make 24000 samples.
    EXPECT_EQ(audio["nb_frames"], std::to_string(samples.size() / 2)); // every sample of the file
    const std::string decoded = Decode(target, "a", "-f s16le");
    // The decoder is asked for the same 16-bit little-endian form the WAV file holds, so the bytes
    // can be compared directly; one lost or shifted sample fails here.
    EXPECT_EQ(TBytes(decoded.begin(), decoded.end()), samples);
}

TEST(Saving, StoppingTheSaveKeepsTheRecording) {
    REQUIRE_DISPLAY();
    const TTestWindow window(WindowArea, {0x336699});
    QTemporaryDir folder;
    const std::string target = folder.filePath("aborted.avi").toStdString();
    // With sound the save copies the picture, and a copy can be stopped.
    const std::string wave = folder.filePath("sound.wav").toStdString();
    WriteBytes(wave, WaveFile(PcmFormat(TWaveFormatKind::Extensible), Sound(8000)));
    TOrvane recorder;
    TEventLog log;
    log.Attach(recorder);
    // Assigned after the log is attached, so this handler is the one in force. It answers through
    // the reference: once continueWork is false the save gives up.
    recorder.OnSaving = [&](TOrvane*, int percent, const std::string& caption, bool& continueWork) {
        // Only a save that got to its end reports 100, so a stop that came to nothing would add a
        // Saving entry and break the count of three events below.
        if (percent == 100) log.Add("Saving: " + caption);
        // A threshold and not an exact value, because the steps reported depend on the length of
        // the recording: 39 lets the copy go on, and 40 or whatever comes next above it stops it.
        if (percent >= 40) continueWork = false;
    };
    PrepareRecorder(recorder, WindowArea);
    recorder.SetMergeAudioFile(wave);
    ASSERT_TRUE(recorder.StartRecording(target));
    RunFor(1000);
    recorder.StopRecording();
    ASSERT_TRUE(WaitForRunEnd(recorder));

    const std::vector<std::string> events = log.Only({"Stop", "Error", "Saving"});
    // One stop, before the save.
    ASSERT_EQ(events.size(), 3u) << ::testing::PrintToString(events);
    EXPECT_EQ(events[0], "Stop");
    EXPECT_EQ(events[1], "Error: Error: user abort!");
    // Compared only as a beginning, since the name of the kept file follows the folder and is not
    // known here.
    EXPECT_EQ(events[2].rfind(
                  "Error: The recording was not saved; it is kept in " + recorder.TempFolder(), 0),
              0u)
        << events[2];
    EXPECT_FALSE(recorder.SaveSucceeded());
    // The kept file is a whole recording.
    const std::string kept = events[2].substr(events[2].find(recorder.TempFolder()));
    // The path is the last thing in the message, so cutting from the temporary folder's name to
    // the end gives the whole file name.
    EXPECT_TRUE(std::filesystem::exists(kept));
    EXPECT_EQ(ProbeStream(kept, "v")["nb_frames"],
              std::to_string(recorder.CapturedFrames() + recorder.DroppedFrames()));
    // The kept file lies in the recorder's temporary folder and not in the test's own, so nothing
    // else here would remove it.
    std::filesystem::remove(kept);
}

TEST(Saving, NotificationsAtTheEndOfASavedRecordingComeInOrder) {
    REQUIRE_DISPLAY();
    const TTestWindow window(WindowArea, {0x336699});
    QTemporaryDir folder;
    const std::string target = folder.filePath("ordered.avi").toStdString();
    // Gives the save something to replace; the events expected below must be the same as for a new
    // name, with no error or further deletion reported.
    std::ofstream(target) << "an older recording of the same name";
    TOrvane recorder;
    TEventLog log;
    log.Attach(recorder);
    recorder.OnDeleting = [&](TOrvane*, int percent, const std::string& caption, bool&) {
        // The caption is empty at these calls, so the entry ends in the blank after the number:
        // "Deleting: 100 " with that blank is what the list below has to hold.
        log.Add("Deleting: " + std::to_string(percent) + " " + caption);
    };
    PrepareRecorder(recorder, WindowArea);
    ASSERT_TRUE(recorder.StartRecording(target));
    RunFor(500);
    recorder.StopRecording();
    ASSERT_TRUE(WaitForRunEnd(recorder));

    // The whole list is compared, so an additional, missing or swapped notification fails. The
    // recorder clears its temporary video twice, before the loop and after the save, which is why
    // the same entry stands on both sides of Stop.
    EXPECT_EQ(log.Only({"Stop", "Deleting", "Saving", "Error"}),
              (std::vector<std::string>{
                  "Deleting: 100 ", // no temporary video before the run
                  "Stop",           // the loop has ended
                  "Saving: Saving Video...", "Saving: Saving Success...", // the save replaces
                                                                          // the older file
                  "Deleting: 100 ", // the temporary video became the target
                  "Deleting: 100 ", // no temporary sound
              }));
    EXPECT_EQ(ProbeStream(target, "v")["nb_frames"],
              std::to_string(recorder.CapturedFrames() + recorder.DroppedFrames()));
}

// The picture alone, into an AVI file on the temporary folder's file system, is not copied: the
// recorded file becomes the target, compressed while recording or not. Sound, another
// container or compressing at the save make a copy.
TEST(Saving, APictureAloneBecomesItsTargetWithoutACopy) {
    REQUIRE_DISPLAY();
    const TTestWindow window(WindowArea, {0x336699});
    // One way of saving and its expected outcome. The extension of TargetName chooses the
    // container, and Moved tells whether the target must be the very file that was recorded.
    struct TCase {
        const char* Name;
        const char* TargetName;
        const char* Codec; // none: uncompressed
        TTypeRecord RecordType;
        bool WithSound;
        bool Moved;
    };
    // The first two cases bring no reason for a copy; each of the other three brings one: sound to
    // merge, another container, or compression left to the save.
    for (const TCase& each : {
             TCase{"uncompressed", "Capture.avi", nullptr, NoCompress, false, true},
             TCase{"compressed while recording", "Capture.avi", "ULRG", CompressOnFly, false, true},
             TCase{"with sound", "Capture.avi", nullptr, NoCompress, true, false},
             TCase{"into Matroska", "Capture.mkv", "H264", CompressOnFly, false, false},
             TCase{"compressed at the save", "Capture.avi", "ULRG", CompressAfterRecord, false,
                   false},
         }) {
        SCOPED_TRACE(each.Name);
        TTestRecording run(WindowArea);
        const std::string target = run.Folder.filePath(each.TargetName).toStdString();
        if (each.WithSound) {
            const std::string wave = run.Folder.filePath("sound.wav").toStdString();
            WriteBytes(wave, WaveFile(PcmFormat(TWaveFormatKind::Extensible), Sound(8000)));
            run.Recorder.SetMergeAudioFile(wave);
        }
        UseCodec(run.Recorder, each.Codec);
        // Set after UseCodec, so that the record type of the case is the one the run starts with.
        run.Recorder.SetRecordType(each.RecordType);
        ASSERT_TRUE(run.Recorder.StartRecording(target));
        RunFor(500);
        struct stat recorded {};
        // The identity of the temporary file has to be taken while the run is going: after the
        // save this name is gone, whether the file was moved or copied.
        ASSERT_EQ(::stat((run.Recorder.TempFolder() + TempVideoName).c_str(), &recorded), 0);
        run.Recorder.StopRecording();
        ASSERT_TRUE(WaitForRunEnd(run.Recorder));
        ASSERT_TRUE(run.Recorder.SaveSucceeded()) << ::testing::PrintToString(run.Log.Entries());

        struct stat saved {};
        ASSERT_EQ(::stat(target.c_str(), &saved), 0);
        // A rename keeps inode and device, while a copy is a new file with an inode of its own.
        // Both numbers are compared because an inode number is unique only within one file system.
        EXPECT_EQ(saved.st_ino == recorded.st_ino && saved.st_dev == recorded.st_dev, each.Moved);
        // Temporary files are made with mode 0600, so a moved file needs its mode widened on the
        // way; a copy must end up with the same 0644.
        EXPECT_EQ(saved.st_mode & 0777, 0644u);
        EXPECT_EQ(DecoderWarnings(target), "");
        // Matroska keeps no empty positions, so only an AVI file counts every one.
        if (ContainerOfFile(target) == TContainer::Avi) {
            EXPECT_EQ(ProbeVideo(target)["nb_frames"],
                      std::to_string(run.Recorder.CapturedFrames() + run.Recorder.DroppedFrames()));
        }
        // Neither way of saving may leave anything behind: no hidden partial file beside the
        // target, no temporary video, and no key journal under the target's name.
        EXPECT_EQ(HiddenFilesIn(run.Folder.path().toStdString()), std::vector<std::string>{});
        EXPECT_FALSE(std::filesystem::exists(run.Recorder.TempFolder() + TempVideoName));
        EXPECT_FALSE(std::filesystem::exists(KeyJournalName(target)));
    }
}

namespace {

// Reads the file byte for byte, without any translation of line ends. A file that cannot be opened
// gives an empty string and no error, so a comparison with a known text also fails when the file
// is missing.
std::string FileText(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(Saving, AFailedSaveLeavesTheOlderFileAsItWas) {
    REQUIRE_DISPLAY();
    // Declared before the recorder and so destroyed after it: the file system object outlasts the
    // recorder that writes to it. Without the right to mount, the test is skipped, as a target on
    // a roomy disk would not fail.
    const TSmallFileSystem small("64k");
    if (!small.Mounted()) GTEST_SKIP() << "no tmpfs of our own (needs root)";
    const TTestWindow window(WindowArea, {0x336699});
    TTestRecording run(WindowArea);
    // A filter that draws each frame anew: every position holds a frame, as on a screen in use.
    run.Recorder.SetUseFilters({UseMonoNoise});
    const std::string target = small.FilePath("older.avi");
    std::ofstream(target) << "an older recording of the same name";
    ASSERT_TRUE(run.Recorder.StartRecording(target));
    // At 8192 bytes a frame, 50 frames make 409,600 bytes, while the file system holds 65,536,
    // which is eight frames even before any headers.
    RunFor(1000); // about 400 KB of frames, more than the file system holds
    run.Recorder.StopRecording();
    ASSERT_TRUE(WaitForRunEnd(run.Recorder));

    EXPECT_FALSE(run.Recorder.SaveSucceeded());
    // The old text can survive only if the save leaves the target alone until the new file is
    // complete; writing straight into it would have destroyed the text before the disk ran full.
    EXPECT_EQ(FileText(target), "an older recording of the same name");
    EXPECT_EQ(HiddenFilesIn(small.Path()), std::vector<std::string>{});
    const std::vector<std::string> errors = run.Log.Only({"Error: Error: writing files!"});
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(run.Log.Entries());
    // The message has to name the target the user chose, together with the system's reason.
    EXPECT_NE(errors[0].find(target + ": No space left on device"), std::string::npos) << errors[0];
}

TEST(Saving, ALockedTargetIsReplacedAndSurvivesTheNextStart) {
    REQUIRE_DISPLAY();
    const TTestWindow window(WindowArea, {0x336699});
    TTestRecording run(WindowArea);
    std::ofstream(run.Target) << "an older recording, held by a player";
    const int holder = ::open(run.Target.c_str(), O_RDONLY);
    // Such a lock is advisory: it hinders only programs that ask for it themselves. Replacing the
    // name leaves the holder with the old file and gives the target a new one.
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    ASSERT_TRUE(run.Recorder.StartRecording(run.Target));
    RunFor(500);
    run.Recorder.StopRecording();
    ASSERT_TRUE(WaitForRunEnd(run.Recorder));
    ::close(holder);
    ASSERT_TRUE(run.Recorder.SaveSucceeded()) << ::testing::PrintToString(run.Log.Entries());

    // Had the save put the locked target down for a later deletion, this call would remove the
    // fresh recording.
    ReplayPendingDeletions(); // what the next start does
    ASSERT_TRUE(std::filesystem::exists(run.Target));
    EXPECT_EQ(ProbeStream(run.Target, "v")["nb_frames"],
              std::to_string(run.Recorder.CapturedFrames() + run.Recorder.DroppedFrames()));
}

TEST(Saving, TargetsThatAreNoFilesAreRefusedBeforeRecording) {
    REQUIRE_DISPLAY();
    const TTestWindow window(WindowArea, {0x336699});
    QTemporaryDir folder;
    const std::string directory = folder.filePath("a folder.avi").toStdString();
    std::filesystem::create_directory(directory);
    const std::string fifo = folder.filePath("pipe.avi").toStdString();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string sound = folder.filePath("sound.wav").toStdString();
    WriteBytes(sound, WaveFile(PcmFormat(TWaveFormatKind::Extensible), Sound(8000)));
    struct TCase {
        std::string Target, Reason;
    };
    // Makes a link in the test's folder and returns its path. The links are made while the list of
    // cases is built, so they exist before the first run; a name used twice would throw.
    const auto link = [&folder](const char* name, const std::string& to) {
        const std::string path = folder.filePath(name).toStdString();
        std::filesystem::create_symlink(to, path);
        return path;
    };
    for (const TCase& each :
         {TCase{directory, "it is a folder"},
          TCase{"/dev/null", "it is not a regular file (a device or a pipe)"},
          TCase{fifo, "it is not a regular file (a device or a pipe)"},
          TCase{sound, "it is the sound file that goes into the recording"},
          TCase{link("null.avi", "/dev/null"), "it is a link to a device or a pipe"},
          TCase{link("tofifo.avi", fifo), "it is a link to a device or a pipe"},
          TCase{link("tofolder.avi", directory), "it is a link to a folder"},
          TCase{link("dangling.avi", folder.filePath("gone.avi").toStdString()),
                "it is a link to nothing (No such file or directory)"},
          TCase{link("tosound.avi", sound), "it is the sound file that goes into the recording"}}) {
        SCOPED_TRACE(each.Target);
        std::error_code notALink;
        // With an error code the call does not throw for a target that is no link; notALink is
        // then set, and the check of the link further down is left out.
        const std::filesystem::path linkedTo = std::filesystem::read_symlink(each.Target, notALink);
        TTestRecording run(WindowArea);
        run.Recorder.SetMergeAudioFile(sound);
        // Only regular files are read: opening the pipe would wait for a writer that never comes.
        // The check follows links, so for tosound.avi this is the text of the sound file.
        const std::string before =
            std::filesystem::is_regular_file(each.Target) ? FileText(each.Target) : "";
        // The start itself succeeds even for these targets; the refusal comes as an error from the
        // run, which then ends without being stopped.
        ASSERT_TRUE(run.Recorder.StartRecording(each.Target));
        ASSERT_TRUE(WaitForRunEnd(run.Recorder));
        // Asking for Start as well proves that recording never began: a list with the error alone
        // leaves no room for it.
        EXPECT_EQ(run.Log.Only({"Error", "Start"}),
                  std::vector<std::string>{"Error: Cannot record into \"" + each.Target +
                                           "\": " + each.Reason + "."});
        // Looks at the link itself. A check that follows links would report dangling.avi as
        // missing although the link is still there.
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(each.Target)));
        if (!before.empty()) {
            EXPECT_EQ(FileText(each.Target), before);
        }
        if (!notALink) {
            EXPECT_EQ(std::filesystem::read_symlink(each.Target), linkedTo);
        }
        EXPECT_FALSE(std::filesystem::exists(run.Recorder.TempFolder()));
    }
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_TRUE(std::filesystem::is_directory(directory));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

// A target that is a link to a regular file is written through: the link stays, pointing at
// the recording, moved or copied.
TEST(Saving, ATargetThatIsALinkToAFileIsWrittenThrough) {
    REQUIRE_DISPLAY();
    const TTestWindow window(WindowArea, {0x336699});
    for (const char* name : {"linked.avi", "linked.mkv"}) {
        SCOPED_TRACE(name);
        TTestRecording run(WindowArea);
        const std::string real = run.Folder.filePath(QString("real-") + name).toStdString();
        std::ofstream(real) << "an older recording";
        const std::string target = run.Folder.filePath(name).toStdString();
        std::filesystem::create_symlink(real, target);
        // The two names take the two ways of saving: the AVI file is moved into place, the
        // Matroska file is written as a copy.
        if (ContainerOfFile(target) != TContainer::Avi) UseCodec(run.Recorder, "H264");
        ASSERT_TRUE(run.Recorder.StartRecording(target));
        RunFor(500);
        run.Recorder.StopRecording();
        ASSERT_TRUE(WaitForRunEnd(run.Recorder));
        ASSERT_TRUE(run.Recorder.SaveSucceeded()) << ::testing::PrintToString(run.Log.Entries());
        EXPECT_EQ(std::filesystem::read_symlink(target), real);
        // The file behind the link must be a regular file in its own right; a save that replaced
        // the link would have left the old text here, and the width check below would fail.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(real)));
        EXPECT_EQ(DecoderWarnings(real), "");
        EXPECT_EQ(ProbeVideo(real)["width"], std::to_string(WindowArea.Width));
    }
}

// Another user who may write the folder of the target (a shared folder) cannot have the save
// write anywhere else: the partial file is nobody's to guess or open, a link under the old
// partial file's name is left alone, and the recording is saved.
TEST(Saving, AnotherUsersLinksInASharedFolderChangeNothing) {
    REQUIRE_DISPLAY();
    const TOtherUser other;
    if (!other.Made()) GTEST_SKIP() << "no second user (needs root)";
    const TTestWindow window(WindowArea, {0x336699});
    // Only the folder of this recording is used, to hold the file the links point at; the runs in
    // the loop have recorders of their own.
    TTestRecording run(WindowArea);
    const std::string victim = run.Folder.filePath("bashrc").toStdString();
    std::ofstream(victim) << "the user's own settings";
    QTemporaryDir shared;
    ASSERT_EQ(::chmod(shared.path().toUtf8().constData(), 0777), 0);
    ASSERT_EQ(::chmod(run.Folder.path().toUtf8().constData(), 0755), 0);
    const std::string sharedPath = shared.path().toStdString();
    for (const char* name : {"rec2.mkv", "rec2.avi"}) {
        SCOPED_TRACE(name);
        // For rec2.mkv the link is called .rec2.mkv.partial and leads to the user's settings. A
        // save that opened that name for writing would follow it and overwrite them.
        ASSERT_EQ(other.Run("ln -s " + victim + " " + sharedPath + "/." + name + ".partial"), 0);
        const std::string target = sharedPath + "/" + name;
        TTestRecording save(WindowArea);
        UseCodec(save.Recorder, "H264");
        ASSERT_TRUE(save.Recorder.StartRecording(target));
        RunFor(500);
        save.Recorder.StopRecording();
        ASSERT_TRUE(WaitForRunEnd(save.Recorder));
        EXPECT_TRUE(save.Recorder.SaveSucceeded()) << ::testing::PrintToString(save.Log.Entries());
        EXPECT_EQ(FileText(victim), "the user's own settings");
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(target)));
        EXPECT_EQ(DecoderWarnings(target), "");
        EXPECT_EQ(std::filesystem::read_symlink(sharedPath + "/." + name + ".partial"), victim);
    }
}

TEST(Saving, ASoundFileThatIsNoWaveFileIsRefusedBeforeRecording) {
    REQUIRE_DISPLAY();
    const TTestWindow window(WindowArea, {0x336699});
    TTestRecording run(WindowArea);
    const std::string sound = run.Folder.filePath("notes.wav").toStdString();
    std::ofstream(sound) << "notes, not a sound";
    run.Recorder.SetMergeAudioFile(sound);
    ASSERT_TRUE(run.Recorder.StartRecording(run.Target));
    ASSERT_TRUE(WaitForRunEnd(run.Recorder));
    // The text does not begin like a WAV file, which is noticed before the loop starts: the error
    // stands alone, without a Start.
    EXPECT_EQ(run.Log.Only({"Error", "Start"}),
              std::vector<std::string>{"Error: " + sound + ": not a WAV file"});
    EXPECT_FALSE(std::filesystem::exists(run.Target));
    EXPECT_FALSE(std::filesystem::exists(run.Recorder.TempFolder()));
}

TEST(Saving, NamesKeepEveryByte) {
    REQUIRE_DISPLAY();
    const TTestWindow window(WindowArea, {0x336699});
    for (const std::string& name :
         {std::string("a\nnew line.avi"), std::string("quotes ' \" `.avi"),
          std::string("bytes \xff\xfe not UTF-8.avi")}) {
        SCOPED_TRACE(name);
        TTestRecording run(WindowArea);
        const std::string target = run.Folder.filePath("x").toStdString();
        // The name is joined as plain bytes, because the bytes ff fe are not valid UTF-8 and would
        // not survive a QString. The folder's path comes from a placeholder: "/dir/x" loses its
        // last character and becomes "/dir/" plus the name.
        const std::string named = target.substr(0, target.size() - 1) + name;
        ASSERT_TRUE(run.Recorder.StartRecording(named));
        RunFor(300);
        run.Recorder.StopRecording();
        ASSERT_TRUE(WaitForRunEnd(run.Recorder));
        ASSERT_TRUE(run.Recorder.SaveSucceeded()) << ::testing::PrintToString(run.Log.Entries());
        TAviResult result = AVIERR_OK;
        const auto saved = TAviReadStream::Open(named, result);
        ASSERT_TRUE(saved) << result;
        EXPECT_EQ(static_cast<int>(saved->Info().dwLength),
                  run.Recorder.CapturedFrames() + run.Recorder.DroppedFrames());
        // Counting the entries also catches a second file under an altered name, or a partial file
        // left over.
        EXPECT_EQ(
            std::distance(std::filesystem::directory_iterator(run.Folder.path().toStdString()),
                          std::filesystem::directory_iterator()),
            1)
            << "nothing but the recording in its folder";
    }
}

TEST(Saving, AFullDiskDuringTheRunKeepsWhatWasWrittenAndAsksNothing) {
    REQUIRE_DISPLAY();
    const TSmallFileSystem small("64k");
    if (!small.Mounted()) GTEST_SKIP() << "no tmpfs of our own (needs root)";
    const TTestWindow window(WindowArea, {0x336699});
    // The temporary recordings go to the small file system.
    const QByteArray cache = qgetenv("XDG_CACHE_HOME");
    // The recorder has to settle on its temporary folder while it is constructed, since the
    // variable is put back right after that. The target stays outside the small file system, so
    // only the recording itself runs out of room.
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(small.FilePath("cache")));
    TTestRecording run(WindowArea);
    qputenv("XDG_CACHE_HOME", cache);
    // Noisy frames that a lossless codec cannot make small fill it within a second or two.
    run.Recorder.SetRecordType(CompressOnFly);
    run.Recorder.SetSelectedCompressor(run.Recorder.FindCompressor(MakeFourCC('U', 'L', 'R', 'G')));
    // With -1, no compressor, the run would ask whether to use the default one, and this test is
    // about a run that asks nothing.
    ASSERT_NE(run.Recorder.SelectedCompressor(), -1);
    run.Recorder.SetUseFilters({UseColorNoise});
    run.Log.Answer = true; // a question, were one asked, would start another run
    ASSERT_TRUE(run.Recorder.StartRecording(run.Target));
    // Nobody stops this run: the failed write has to end it, within 15 s.
    ASSERT_TRUE(WaitForRunEnd(run.Recorder, 15000));

    const std::vector<std::string> told = run.Log.Only({"Error", "Question"});
    ASSERT_EQ(told.size(), 2u) << ::testing::PrintToString(run.Log.Entries());
    EXPECT_EQ(told[0], "Error: Error on write data to AVI stream.\n" + run.Recorder.TempFolder() +
                           ": No space left on device");
    EXPECT_EQ(told[1].rfind("Error: The recording was not saved; it is kept in " +
                                run.Recorder.TempFolder() + "Unsaved-",
                            0),
              0u)
        << told[1];
    EXPECT_EQ(run.Log.Only({"Start"}).size(), 1u) << "no second run";
    EXPECT_EQ(run.Log.Only({"Stop"}).size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(run.Target));
    const std::string kept = told[1].substr(told[1].find(run.Recorder.TempFolder()));
    TAviResult result = AVIERR_OK;
    const auto recorded = TAviReadStream::OpenRecovered(kept, result);
    // The disk ran full in the middle of the recording, so the file is opened by way of recovery;
    // at least one position must be readable from it.
    ASSERT_TRUE(recorded) << result;
    EXPECT_GT(recorded->Info().dwLength, 0u);
}

// A recording in progress is the user's alone whatever the umask: the folders 0700, the files
// 0600, so another user reads nothing of it; the saved file gets the usual mode.
TEST(Saving, ARecordingInProgressIsReadableByTheUserAlone) {
    REQUIRE_DISPLAY();
    const TOtherUser other;
    if (!other.Made()) GTEST_SKIP() << "no second user (needs root)";
    const TTestWindow window(WindowArea, {0x336699});
    // Under this umask ordinary new files get 0644 and folders 0755, so the tighter modes found
    // below must come from the recorder itself.
    const mode_t before = ::umask(022);
    TTestRecording run(WindowArea);
    // Lets the other user into the target's folder, or reading the saved file at the end would
    // fail for the wrong reason.
    ASSERT_EQ(::chmod(run.Folder.path().toUtf8().constData(), 0777), 0);
    // A root made by an older version, readable by all, is made private too.
    if (std::filesystem::exists(RecordingsRoot())) ::chmod(RecordingsRoot().c_str(), 0755);
    ASSERT_TRUE(run.Recorder.StartRecording(run.Target));
    RunFor(800);
    const std::string folder = run.Recorder.TempFolder();
    // Does not follow links, and keeps the set-id and sticky bits in the result, so a comparison
    // with 0700 is exact. If the call fails the zeroed status gives 0, which matches none of the
    // expected modes.
    const auto mode = [](const std::string& path) {
        struct stat status {};
        EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
        return status.st_mode & 07777;
    };
    EXPECT_EQ(mode(RecordingsRoot()), 0700u);
    EXPECT_EQ(mode(folder), 0700u);
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files.push_back(entry.path().filename().string());
        EXPECT_EQ(mode(entry.path().string()), 0600u) << entry.path();
    }
    EXPECT_GE(files.size(), 3u) << ::testing::PrintToString(
        files); // video, journal, lock, description
    std::string output;
    // The modes are also tried out: the other user can neither read the video nor list the folder
    // while the run is going.
    EXPECT_NE(other.Run("cat " + folder + TempVideoName + " >/dev/null", &output), 0) << output;
    EXPECT_NE(other.Run("ls " + folder, &output), 0) << output;
    run.Recorder.StopRecording();
    ASSERT_TRUE(WaitForRunEnd(run.Recorder));
    ::umask(before);
    ASSERT_TRUE(run.Recorder.SaveSucceeded()) << ::testing::PrintToString(run.Log.Entries());
    // The umask was put back only after the run had ended, so the save still worked under 022:
    // 0666 without those bits is 0644.
    EXPECT_EQ(mode(run.Target), 0644u);
    EXPECT_EQ(other.Run("cat " + run.Target + " >/dev/null", &output), 0) << output;
}
