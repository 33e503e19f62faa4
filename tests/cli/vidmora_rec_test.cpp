// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder_fixture.h"
#include "test_window.h"

#include <gtest/gtest.h>

#include "platform/x11/screen_grab.h"

#include <QTemporaryDir>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs vidmora-rec with Arguments; its exit status, and its standard error in Errors.
int RunRecorder(const std::string& arguments, std::string& errors, const std::string& folder) {
    const std::string errorFile = folder + "/stderr.txt";
    // The arguments pass through the shell unquoted, so paths in them must hold no spaces. The
    // call blocks until the recorder exits, so the arguments have to end it by themselves, with
    // --seconds or by being refused.
    const int status = std::system(
        (std::string(VIDMORA_REC) + " " + arguments + " >/dev/null 2>" + errorFile).c_str());
    // Replaces what an earlier call left in errors, so one string can serve several runs in a
    // test.
    errors = RunCommand("cat " + errorFile);
    // std::system gives a wait status and not the exit code: an exit with 2 arrives as 512 and is
    // unpacked here.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(VidmoraRec, RecordsTwoSecondsOfTheScreen) {
    REQUIRE_DISPLAY();
    QTemporaryDir folder;
    const std::string target = folder.filePath("rec.avi").toStdString();
    std::string errors;
    ASSERT_EQ(
        RunRecorder(
            "--seconds 2 --output " + target +
                " --RecordType=NoCompress --Colors=pf24bit --PlayBack_FPS=25 --Record_MSPF=40 "
                "--ScreenArea.ScreenRegion=FixedStable --ScreenArea.ScreenWidth=320 "
                "--ScreenArea.ScreenHeight=200",
            errors, folder.path().toStdString()),
        0)
        << errors;
    auto probe = ProbeVideo(target);
    EXPECT_EQ(probe["width"], "320");
    EXPECT_EQ(probe["height"], "200");
    EXPECT_EQ(probe["r_frame_rate"], "25/1");
    // A missing nb_frames gives an empty string, which atoi turns into 0, so the lower limit
    // catches that as well.
    const int frames = std::atoi(probe["nb_frames"].c_str());
    EXPECT_GE(frames, 45); // two seconds at 40 ms a position, give or take the start
    EXPECT_LE(frames, 56);
    EXPECT_EQ(DecoderWarnings(target), "");
}

TEST(VidmoraRec, WithoutACodecItRecordsWithTheFirstOneForTheWholeSeconds) {
    REQUIRE_DISPLAY();
    QTemporaryDir folder;
    const std::string target = folder.filePath("first.avi").toStdString();
    std::string errors;
    // No area, codec or rate is given, so this run rests on the defaults alone.
    ASSERT_EQ(RunRecorder("--seconds 2 --output " + target, errors, folder.path().toStdString()), 0)
        << errors;
    EXPECT_EQ(errors.find("Notice"), std::string::npos) << "nothing asked: " << errors;
    auto probe = ProbeVideo(target);
    EXPECT_EQ(probe["codec_name"], "h264");
    // Two seconds from the first frame on, a position every 20 ms (Record_MSPF's default).
    EXPECT_GE(std::atoi(probe["nb_frames"].c_str()), 100);
}

// This test does not ask for a display, so the settings must be refused before the recorder needs
// one.
TEST(VidmoraRec, BadSettingsExitWithStatusTwo) {
    QTemporaryDir folder;
    struct Case {
        std::string arguments, message;
    };
    // An unknown name, a value out of range, a missing value and a word that is not allowed. The
    // messages are looked for as parts of the error output, so text around them may change.
    for (const Case& c :
         std::vector<Case>{{"--Colours=pf8bit", "unknown option --Colours; did you mean --Colors?"},
                           {"--PlayBack_FPS=0", "it takes a whole number from 1 to 1000"},
                           {"--seconds", "needs a value"},
                           {"--answer=maybe", "--answer: it takes yes or no"}}) {
        std::string errors;
        EXPECT_EQ(RunRecorder(c.arguments, errors, folder.path().toStdString()), 2) << c.arguments;
        EXPECT_NE(errors.find(c.message), std::string::npos) << c.arguments << ": " << errors;
    }
}

// Status 1 stands for a recording that failed after its settings were accepted, as against 2 for
// settings that are refused.
TEST(VidmoraRec, AFailedRecordingExitsNonZero) {
    REQUIRE_DISPLAY();
    QTemporaryDir folder;
    std::string errors;
    // Compression with no compressor selected, and No to using the default one.
    EXPECT_EQ(RunRecorder("--seconds 1 --answer=no --SelectedCompressor=-1 --output " +
                              folder.filePath("x.avi").toStdString(),
                          errors, folder.path().toStdString()),
              1);
    // The question is written to standard error even though --answer has already settled it, and
    // the abort that follows from the No is reported after it.
    EXPECT_NE(errors.find("You no selected compressor, use default compressor?"), std::string::npos)
        << errors;
    EXPECT_NE(errors.find("vidmora-rec: error: User aborted!"), std::string::npos) << errors;
    EXPECT_FALSE(std::filesystem::exists(folder.filePath("x.avi").toStdString()));
}

TEST(VidmoraRec, PreviewShowsTheFrameAroundTheAreaButNotInTheFile) {
    REQUIRE_DISPLAY();
    // The window covers exactly the recorded area in one colour, so a pixel of the frame in the
    // file would stand out.
    const TTestWindow window({200, 200, 160, 100}, {0x336699});
    QTemporaryDir folder;
    const std::string target = folder.filePath("preview.avi").toStdString();
    const std::string command =
        std::string(VIDMORA_REC) + " --preview --seconds 2 --output " + target +
        " --RecordType=NoCompress --RecordCursor=false --ScreenArea.ScreenRegion=FixedStable"
        " --ScreenArea.ScreenLeft=200 --ScreenArea.ScreenTop=200"
        " --ScreenArea.ScreenWidth=160 --ScreenArea.ScreenHeight=100 >/dev/null 2>&1";
    // popen lets the recorder run beside the test, which std::system would not. The command
    // redirects its output, so the pipe stays empty and serves just to wait for the exit status.
    FILE* recorder = popen(command.c_str(), "r");
    ASSERT_NE(recorder, nullptr);
    // While it records, the frame's corner arms lie just outside the area, in red or lime.
    vidmora::TScreenGrabber grabber;
    bool frameSeen = false;
    // 150 tries with 10 ms between them take at least 1.5 s, and the loop stops at the first sight
    // of the frame.
    for (int attempt = 0; attempt < 150 && !frameSeen; ++attempt) {
        usleep(10000);
        vidmora::TBitmap around;
        grabber.Grab({190, 190, 180, 120}, around);
        const std::uint8_t* p = around.ScanLine(10) + 4 * 7; // (197, 200): the top-left arm
        const std::uint32_t colour = (p[2] << 16) | (p[1] << 8) | p[0];
        frameSeen = colour == 0xFF0000 || colour == 0x00FF00;
    }
    // pclose waits for the recorder to exit, so it must come before the file is decoded.
    EXPECT_EQ(pclose(recorder), 0);
    EXPECT_TRUE(frameSeen);
    const std::vector<std::uint8_t> frame = DecodeFrame(target, 0);
    ASSERT_EQ(frame.size(), 160u * 100u * 3u);
    // The window's colour (and the time stamp), never the frame's.
    for (std::size_t i = 0; i < frame.size(); i += 3) {
        // The decoded frame has three bytes a pixel with red first, the reverse of the grabbed
        // bitmap's order.
        const std::uint32_t colour = (frame[i] << 16) | (frame[i + 1] << 8) | frame[i + 2];
        ASSERT_NE(colour, 0xFF0000u) << "pixel " << i / 3;
        ASSERT_NE(colour, 0x00FF00u) << "pixel " << i / 3;
    }
    // The top left pixel keeps the exact colour because the recording is not compressed.
    EXPECT_EQ((frame[0] << 16) | (frame[1] << 8) | frame[2], 0x336699);
}

TEST(VidmoraRec, ListsAndChoosesCodecsByTheirFourCC) {
    REQUIRE_DISPLAY();
    const std::string odd = " --ScreenArea.ScreenRegion=FixedStable --ScreenArea.ScreenWidth=301"
                            " --ScreenArea.ScreenHeight=201";
    // Odd sizes: the codecs of even sizes too, for which the recording grows the area.
    const std::string listed =
        RunCommand(std::string(VIDMORA_REC) + " --list-codecs" + odd + " 2>&1");
    // A find at position 0 means that H264 heads the list. The other two are looked for between
    // line breaks, so their whole lines have to match.
    EXPECT_EQ(listed.rfind("H264  H.264  H.264 / AVC (x264)\n", 0), 0u) << listed;
    EXPECT_NE(listed.find("\nULRG  Ut Video RGB  Ut Video lossless RGB\n"), std::string::npos)
        << listed;
    EXPECT_NE(listed.find("\nMSVC  MS Video 1  Microsoft Video 1\n"), std::string::npos) << listed;

    QTemporaryDir folder;
    const std::string target = folder.filePath("ulrg.avi").toStdString();
    std::string errors;
    // This codec takes odd sizes, so the width stays 301 below.
    ASSERT_EQ(RunRecorder("--seconds 1 --codec=ULRG --output " + target + odd, errors,
                          folder.path().toStdString()),
              0)
        << errors;
    auto probe = ProbeVideo(target);
    EXPECT_EQ(probe["codec_name"], "utvideo");
    EXPECT_EQ(probe["width"], "301");
    EXPECT_EQ(DecoderWarnings(target), "");

    // A codec of even sizes only takes the area grown by a pixel each way.
    for (const auto& [codec, name] : {std::pair{"H264", "h264"}, std::pair{"MJPG", "mjpeg"}}) {
        // Here 301 x 201 becomes 302 x 202, the next even size in both directions.
        ASSERT_EQ(RunRecorder(std::string("--seconds 1 -y --codec=") + codec + " --output " +
                                  target + odd,
                              errors, folder.path().toStdString()),
                  0)
            << codec << ": " << errors;
        probe = ProbeVideo(target);
        EXPECT_EQ(probe["codec_name"], name);
        EXPECT_EQ(probe["width"], "302");
        EXPECT_EQ(probe["height"], "202");
    }
    EXPECT_EQ(RunRecorder("--codec=ULRX", errors, folder.path().toStdString()), 2);
    EXPECT_NE(errors.find("--codec ULRX: no compressor of that FourCC takes these frames"),
              std::string::npos)
        << errors;
    // A part of a FourCC is refused too, although H264 begins with it.
    EXPECT_EQ(RunRecorder("--codec=H26", errors, folder.path().toStdString()), 2);
}
