// SPDX-License-Identifier: GPL-3.0-or-later
#include "avi_layout.h"
#include "platform/avi/icm.h"
#include "recorder_fixture.h"
#include "test_codec.h"
#include "test_window.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

using namespace vidmora;

namespace {

// Written as 0xRRGGBB. The pure red, green and blue stripes make swapped channels show, and
// 0x336699 has a different value in each channel.
const std::vector<std::uint32_t> Stripes = {0xFF0000, 0x00FF00, 0x0000FF,
                                            0x336699, 0xFFFFFF, 0x000000};
const TRect WindowArea{100, 100, 120, 40}; // stripes of 20 pixels

// Text needs at least four characters; the first one goes into the lowest byte of the code, as in
// AVI headers.
std::uint32_t Code(const char* text) {
    return mmioFOURCC(text[0], text[1], text[2], text[3]);
}

// Keeps the order of the table, so comparing two results compares the order of the codecs too. The
// table is the one the last GetVideoCompressors call built.
std::vector<std::string> ListedCodecs(const TOrvane& recorder) {
    std::vector<std::string> listed;
    for (int i = 0; i < recorder.CompressorCount(); ++i)
        listed.push_back(FourCCText(recorder.CompressorTable(i).fccHandler));
    return listed;
}

// Records about Milliseconds into Target and waits for the save.
void Record(TOrvane& recorder, const std::string& target, int milliseconds) {
    // A failed ASSERT leaves only this helper, not the test that called it; the caller goes on and
    // meets the failure again in its own checks.
    ASSERT_TRUE(recorder.StartRecording(target));
    RunFor(milliseconds);
    recorder.StopRecording();
    // Saving goes on after StopRecording, so the target may be read only once the run has ended.
    ASSERT_TRUE(WaitForRunEnd(recorder));
}

// The first pixel of Region of Frame (24-bit RGB, top row first, Width wide) whose colour is
// farther than Tolerance from Expected, as "x,y: 0xRRGGBB"; empty when there is none.
std::string FirstPixelOff(const std::vector<std::uint8_t>& frame, int width, const TRect& region,
                          std::uint32_t expected, int tolerance) {
    // Right and bottom ends are exclusive. Region has to lie inside the frame, since the index
    // below is not checked.
    for (int y = region.Top; y < region.Top + region.Height; ++y)
        for (int x = region.Left; x < region.Left + region.Width; ++x) {
            // Three bytes a pixel and no padding between rows: in a frame 304 wide, the pixel at
            // 299,4 starts at 3 * (4 * 304 + 299) = 4545.
            const std::uint8_t* p = &frame[3 * (static_cast<std::size_t>(y) * width + x)];
            // The shifts are 16, 8 and 0, so 0x3399CC is compared as 0x33, 0x99 and 0xCC with the
            // red, green and blue bytes. A difference equal to Tolerance still passes.
            for (int channel = 0; channel < 3; ++channel)
                if (std::abs(p[channel] - static_cast<int>((expected >> (16 - 8 * channel)) &
                                                           0xFF)) > tolerance) {
                    // Two ints of at most 11 characters, 11 more for the signs and the colour, and
                    // the closing zero make 34, so the text fits.
                    char text[48];
                    std::snprintf(text, sizeof text, "%d,%d: 0x%02X%02X%02X", x, y, p[0], p[1],
                                  p[2]);
                    return text;
                }
        }
    return "";
}

} // namespace

// Nine codecs with two ways of recording make 18 runs. Each has a recorder, a log and a folder of
// its own, so no run sees the settings or files of another.
TEST(Codecs, EveryCodecRecordsWhileAndAfterRecording) {
    REQUIRE_DISPLAY();
    const TTestWindow window(WindowArea, Stripes);
    // A white lower half: a frame upside down shows.
    const TTestWindow lowerHalf({WindowArea.Left, WindowArea.Top + 20, 120, 20}, {0xFFFFFF});
    struct Case {
        const char* codec;
        const char* ffmpegName;
        int tolerance; // 0: lossless, every pixel exact
    };
    // The second name is the one ffprobe reports, which often differs from the four-character
    // code: ULRG is read as utvideo, MSVC as msvideo1.
    for (const Case& c : std::vector<Case>{{"H264", "h264", 12},
                                           {"ULRG", "utvideo", 0},
                                           {"FFV1", "ffv1", 0},
                                           {"ZMBV", "zmbv", 0},
                                           {"MJPG", "mjpeg", 12},
                                           {"HFYU", "huffyuv", 0},
                                           {"MPNG", "png", 0},
                                           {"FMP4", "mpeg4", 12},
                                           {"MSVC", "msvideo1", 8}})
        for (const TTypeRecord type : {CompressOnFly, CompressAfterRecord}) {
            const std::string what =
                std::string(c.codec) + (type == CompressOnFly ? " on the fly" : " after");
            // Declared before the recorder and therefore destroyed after it: the folder goes only
            // when the recorder is gone.
            QTemporaryDir folder;
            const std::string target = folder.filePath("Capture.avi").toStdString();
            TOrvane recorder;
            TEventLog log;
            // Attached before the recording starts, or the Start event would be missing from the
            // log.
            log.Attach(recorder);
            PrepareRecorder(recorder, WindowArea);
            recorder.SetRecordType(type);
            // The list depends on the area and the colours, so it is built after PrepareRecorder
            // and before the search for the codec.
            recorder.GetVideoCompressors();
            recorder.SetSelectedCompressor(recorder.FindCompressor(Code(c.codec)));
            // Ends the test here, because -1 would later be used as an index into the compressor
            // table.
            ASSERT_NE(recorder.SelectedCompressor(), -1) << what;
            Record(recorder, target, 800);

            // The arguments are the beginnings of the entries to keep. An error or a question
            // would appear as an additional entry and break the comparison, which also fixes the
            // order.
            EXPECT_EQ(log.Only({"Start", "Stop", "Error", "Question", "Saving: Saving Success"}),
                      (std::vector<std::string>{"Start", "Stop", "Saving: Saving Success..."}))
                << what;
            // The name field of a codec's information is a fixed array of 16 characters, hence the
            // length passed along.
            EXPECT_EQ(recorder.VideoCodecName(),
                      IcText(recorder.CompressorTable(recorder.SelectedCompressor()).szName, 16));
            auto probe = ProbeVideo(target);
            EXPECT_EQ(probe["codec_name"], c.ffmpegName) << what;
            EXPECT_EQ(probe["width"], "120") << what;
            EXPECT_EQ(probe["height"], "40") << what;
            // Dropped positions count as well: the file keeps a place for each of them, so that
            // the picture stays in time.
            EXPECT_EQ(probe["nb_frames"],
                      std::to_string(recorder.CapturedFrames() + recorder.DroppedFrames()))
                << what;
            // At 20 ms a frame, 800 ms have room for about 40 frames; asking for more than 10
            // allows for dropped ones.
            EXPECT_GT(recorder.CapturedFrames(), 10) << what;
            // ffmpeg's Motion JPEG decoder warns about the empty frames of skipped positions.
            if (std::string(c.codec) != "MJPG") {
                EXPECT_EQ(DecoderWarnings(target), "") << what;
            }

            const std::vector<std::uint8_t> frame = DecodeFrame(target, 0);
            // The loops below index up to 120 * 40 * 3 = 14400 bytes, so a frame of another size
            // has to end the test first.
            ASSERT_EQ(frame.size(), 120u * 40u * 3u) << what;
            // For a lossy codec the condition leaves columns 4 to 15 of each stripe and rows 4 to
            // 15 and 24 to 35, blocks of 12 by 12 pixels clear of every colour change. With
            // tolerance 0 no pixel is skipped.
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 120; ++x) {
                    // Lossy codecs are looked at inside the stripes, away from their edges.
                    if (c.tolerance > 0 &&
                        (x % 20 < 4 || x % 20 > 15 || y < 4 || y > 35 || (y > 15 && y < 24)))
                        continue;
                    // The frame and the window begin at the same screen column, so x serves for
                    // both. At x = 65 the upper half is in the fourth stripe, 0x336699; from row
                    // 20 down the second window covers the stripes with white.
                    const std::uint32_t expected = y < 20 ? window.ColourAt(x) : 0xFFFFFF;
                    const std::uint8_t* p = &frame[(y * 120 + x) * 3];
                    // ASSERT stops at the first wrong channel; EXPECT could print thousands of
                    // lines for one bad frame.
                    for (int channel = 0; channel < 3; ++channel)
                        ASSERT_NEAR(p[channel], (expected >> (16 - 8 * channel)) & 0xFF,
                                    c.tolerance)
                            << what << " at " << x << "," << y;
                }
        }
}

TEST(Codecs, TheListHoldsTheCodecsThatTakeTheSampleFrame) {
    REQUIRE_DISPLAY();
    TOrvane recorder;
    PrepareRecorder(recorder, {0, 0, 640, 480});
    // The call returns the same names that the recorder keeps for later.
    EXPECT_EQ(recorder.GetVideoCompressors(), recorder.CompressorList());
    // The order is part of the check, as users see the codecs in this order.
    EXPECT_EQ(ListedCodecs(recorder),
              (std::vector<std::string>{"H264", "ULRG", "MJPG", "ZMBV", "FFV1", "HFYU", "FMP4",
                                        "MPNG", "MSVC", "AV01", "VP90"}));
    EXPECT_EQ(recorder.CompressorList().front(), "H.264 / AVC (x264)");
    // At odd sizes the codecs that halve the chroma stay: a run grows the area for them.
    const std::vector<std::string> atEvenSizes = ListedCodecs(recorder);
    // Both sides are odd, so a codec that insisted on even sizes in the query itself would drop
    // out here.
    recorder.ScreenArea().SetRect({0, 0, 301, 201});
    recorder.GetVideoCompressors();
    EXPECT_EQ(ListedCodecs(recorder), atEvenSizes);
    EXPECT_EQ(recorder.CompressorList().size(), atEvenSizes.size());
    // AV1 takes frames of 64 by 64 pixels and more.
    recorder.ScreenArea().SetRect({0, 0, 200, 40});
    recorder.GetVideoCompressors();
    // Only the height of 40 is too small. VP90 staying in the list shows that the limit belongs to
    // AV01 and not to the list as a whole.
    EXPECT_EQ(recorder.FindCompressor(Code("AV01")), -1);
    EXPECT_NE(recorder.FindCompressor(Code("VP90")), -1);

    // A codec of 24-bit frames only is listed at 24 bits, not at 8.
    const TInstalledCodec only24(std::make_shared<TTestCodec>(Code("T24B")));
    // The test codec asks this function about each input format, so the list follows the bit depth
    // alone; the area stays at 200 by 40 for both depths.
    only24.Codec->Accept = [](const BITMAPINFOHEADER& input) { return input.biBitCount == 24; };
    recorder.SetColors(pf24bit);
    // Asked for again after each change of colours, because the expectations are about the list
    // built for the new depth.
    recorder.GetVideoCompressors();
    EXPECT_NE(recorder.FindCompressor(Code("T24B")), -1);
    recorder.SetColors(pf8bit);
    recorder.GetVideoCompressors();
    EXPECT_EQ(recorder.FindCompressor(Code("T24B")), -1);
}

// Run in a program without widgets: a dialog shown by mistake would end it.
TEST(Codecs, DialogsOfEntriesPastTheTableDoNothing) {
    REQUIRE_DISPLAY();
    TOrvane recorder;
    PrepareRecorder(recorder, {0, 0, 640, 480});
    recorder.GetVideoCompressors();
    // The first index past the table. Together with 255, the largest value the type holds, it
    // covers both ends of the invalid range.
    const auto count = static_cast<std::uint8_t>(recorder.CompressorCount());
    struct Case {
        std::uint8_t index;
        bool hasAbout, hasConfigure;
    };
    // The two valid entries differ on purpose: MJPG has an About box but nothing to configure,
    // H264 has both.
    for (const Case& c : std::vector<Case>{
             {255, false, false},
             {count, false, false},
             {static_cast<std::uint8_t>(recorder.FindCompressor(Code("MJPG"))), true, false},
             {static_cast<std::uint8_t>(recorder.FindCompressor(Code("H264"))), true, true}}) {
        // Start as the opposite of what is expected, so a call that leaves them untouched fails.
        // For index 255 both begin as true and have to come back false.
        bool hasAbout = !c.hasAbout, hasConfigure = !c.hasConfigure;
        recorder.CompressorDialogs(c.index, hasAbout, hasConfigure);
        EXPECT_EQ(hasAbout, c.hasAbout) << int(c.index);
        EXPECT_EQ(hasConfigure, c.hasConfigure) << int(c.index);
    }
    // No expectation is needed here: returning at all is the result, since a dialog would end the
    // program.
    recorder.CompressorAbout(255, nullptr);
    recorder.CompressorConfigure(count, nullptr);
    recorder.CompressorAbout(count, nullptr);
}

TEST(Codecs, AnOddAreaGrowsToEvenSizesForTheCodec) {
    REQUIRE_DISPLAY();
    // Wider and taller than the area, so the column and the row added on the right and at the
    // bottom still lie over the window.
    const TTestWindow window({100, 100, 310, 210}, Stripes);
    QTemporaryDir folder;
    const std::string target = folder.filePath("Odd.avi").toStdString();
    TOrvane recorder;
    TEventLog log;
    log.Attach(recorder);
    // The codec is chosen from the list of the odd area, as the window's list shows it.
    PrepareRecorder(recorder, {100, 100, 301, 201});
    recorder.SetRecordType(CompressOnFly);
    recorder.GetVideoCompressors();
    recorder.SetSelectedCompressor(recorder.FindCompressor(Code("H264")));
    ASSERT_NE(recorder.SelectedCompressor(), -1);
    Record(recorder, target, 500);
    // No question may appear: an odd area is adjusted silently and is no reason to offer another
    // codec.
    EXPECT_EQ(log.Only({"Start", "Stop", "Error", "Question"}),
              (std::vector<std::string>{"Start", "Stop"}));
    // The sides grow from 301 to 302 and from 201 to 202, the next even numbers; the left and top
    // edges stay. The recorder keeps the grown area after the run.
    EXPECT_EQ(recorder.ScreenArea().Rect(), (TRect{100, 100, 302, 202}));
    auto probe = ProbeVideo(target);
    EXPECT_EQ(probe["codec_name"], "h264");
    EXPECT_EQ(probe["width"], "302");
    EXPECT_EQ(probe["height"], "202");
    // The codec's short name; the list shows the longer "H.264 / AVC (x264)".
    EXPECT_EQ(recorder.VideoCodecName(), "H.264");
}

// A codec that works on blocks stores a frame padded up to whole blocks with copies of its last
// column and row: every header says the stored size, and the edges decode as on the screen.
TEST(Codecs, PaddedFramesSayTheStoredSizeAndKeepTheirEdges) {
    REQUIRE_DISPLAY();
    const TRect screen{100, 100, 310, 210};
    const std::uint32_t left = 0x204060, right = 0x3399CC, bottom = 0xCC3366;
    // Two stripes share 310 pixels, 155 each, so the last columns of every width below lie in the
    // right one.
    const TTestWindow stripes(screen, {left, right});
    constexpr int BandRows = 12; // of a band of its own colour over the area's bottom rows
    struct Case {
        const char* codec;
        int width, height;             // of the area
        int storedWidth, storedHeight; // of the frames in the file
        int tolerance;
    };
    // MSVC works on blocks of 4 by 4 pixels: 301 and 302 go up to 304, 201 and 203 to 204, while
    // 300 is a multiple of 4 and stays. The second case therefore pads rows only.
    for (const Case& c : std::vector<Case>{{"MSVC", 301, 201, 304, 204, 8},
                                           {"MSVC", 300, 201, 300, 204, 8},
                                           {"MSVC", 302, 203, 304, 204, 8}})
        for (const TPixelFormat colours : {pf24bit, pf16bit})
            for (const TTypeRecord type : {CompressOnFly, CompressAfterRecord}) {
                const std::string what = std::string(c.codec) + " " + std::to_string(c.width) +
                                         "x" + std::to_string(c.height) + " at " +
                                         (colours == pf24bit ? "24" : "16") + " bits" +
                                         (type == CompressOnFly ? " on the fly" : " after");
                // Placed anew for each height. At 201 rows the band begins at row 201 - 12 = 189
                // of the area and reaches its last row.
                const TTestWindow band(
                    {screen.Left, screen.Top + c.height - BandRows, screen.Width, BandRows},
                    {bottom});
                TTestRecording run({screen.Left, screen.Top, c.width, c.height});
                run.Recorder.SetColors(colours);
                run.Recorder.SetRecordType(type);
                run.Recorder.GetVideoCompressors();
                run.Recorder.SetSelectedCompressor(run.Recorder.FindCompressor(Code(c.codec)));
                ASSERT_NE(run.Recorder.SelectedCompressor(), -1) << what;
                Record(run.Recorder, run.Target, 500);
                // The default codec is MSVC as well, so a run that fell back on it would produce
                // the same kind of file. Only the absence of a question shows that the chosen
                // codec took the frames.
                ASSERT_EQ(run.Log.Only({"Error", "Question"}), std::vector<std::string>{}) << what;

                const TAviLayout layout = ReadAviLayout(run.Target);
                ASSERT_EQ(layout.Problem, "") << what;
                const TAviStreamLayout& video = layout.Streams.at(0);
                // The size stands in several places of an AVI file: the main header, the stream's
                // frame rectangle and its format. Each is checked by itself, then what ffprobe
                // makes of them.
                EXPECT_EQ(layout.MainHeader[mhWidth], static_cast<std::uint32_t>(c.storedWidth))
                    << what;
                EXPECT_EQ(layout.MainHeader[mhHeight], static_cast<std::uint32_t>(c.storedHeight))
                    << what;
                // The rectangle holds left, top, right and bottom as 16-bit numbers, so from 0,0
                // the last two equal the stored size.
                EXPECT_EQ(video.Frame, (std::array<std::int16_t, 4>{
                                           0, 0, static_cast<std::int16_t>(c.storedWidth),
                                           static_cast<std::int16_t>(c.storedHeight)}))
                    << what;
                EXPECT_EQ(video.FormatWidth, c.storedWidth) << what;
                EXPECT_EQ(video.FormatHeight, c.storedHeight) << what;
                auto probe = ProbeVideo(run.Target);
                EXPECT_EQ(probe["width"], std::to_string(c.storedWidth)) << what;
                EXPECT_EQ(probe["height"], std::to_string(c.storedHeight)) << what;

                // The last two real columns and rows, and the padding beyond them.
                const std::vector<std::uint8_t> frame = DecodeFrame(run.Target, 0);
                ASSERT_EQ(frame.size(), std::size_t{3} * c.storedWidth * c.storedHeight) << what;
                // At 301 by 201 these are 299 and 199: columns 299 and 300 and rows 199 and 200
                // come from the screen, and 301 to 303 and 201 to 203 are padding.
                const int rightFrom = c.width - 2, bottomFrom = c.height - 2;
                // Rows 4 to 184 at a height of 201. The band begins at row 189, so the blocks
                // where the two colours meet stay out of the check.
                EXPECT_EQ(FirstPixelOff(
                              frame, c.storedWidth,
                              {rightFrom, 4, c.storedWidth - rightFrom, c.height - BandRows - 8},
                              right, c.tolerance),
                          "")
                    << what;
                // Takes the whole stored width, so the corner, padded in both directions, is
                // checked with the band's colour too.
                EXPECT_EQ(FirstPixelOff(frame, c.storedWidth,
                                        {0, bottomFrom, c.storedWidth, c.storedHeight - bottomFrom},
                                        bottom, c.tolerance),
                          "")
                    << what;
            }
}

// A codec that took the sample frame but takes no size near the area's: question A.
TEST(Codecs, ACodecThatTakesNoSizeAsksForTheDefaultCodec) {
    REQUIRE_DISPLAY();
    const TTestWindow window(WindowArea, Stripes);
    const TInstalledCodec picky(std::make_shared<TTestCodec>(Code("TNOS")));
    // Accepts the width of the first area and refuses 301 as well as the sizes tried near it.
    picky.Codec->Accept = [](const BITMAPINFOHEADER& input) { return input.biWidth == 640; };
    for (const bool yes : {true, false}) {
        QTemporaryDir folder;
        const std::string target = folder.filePath("A.avi").toStdString();
        TOrvane recorder;
        TEventLog log;
        log.Attach(recorder);
        // The log gives this answer to each question of the recorder.
        log.Answer = yes;
        PrepareRecorder(recorder, {100, 100, 640, 480});
        recorder.SetRecordType(CompressOnFly);
        recorder.GetVideoCompressors();
        recorder.SetSelectedCompressor(recorder.FindCompressor(Code("TNOS")));
        ASSERT_NE(recorder.SelectedCompressor(), -1);
        // Changed after the codec was selected and without building the list again; otherwise the
        // codec would no longer be there to select.
        recorder.ScreenArea().SetRect({100, 100, 301, 201});
        const std::string questionA = "Question: Error: This compressor cann`t work if the "
                                      "dimensions is adjusted slightly\r\n"
                                      "Use default compressor?";
        if (yes) {
            Record(recorder, target, 500);
            // The question comes before Start: the size is settled before anything is recorded, so
            // one Start is enough.
            EXPECT_EQ(log.Only({"Start", "Stop", "Error", "Question"}),
                      (std::vector<std::string>{questionA, "Start", "Stop"}));
            EXPECT_EQ(recorder.VideoCodecName(), "MS Video Codec");
            EXPECT_EQ(ProbeVideo(target)["codec_name"], "msvideo1");
            // The steps of 2, 4 and 8 left the area rounded up.
            EXPECT_EQ(recorder.ScreenArea().Rect(), (TRect{100, 100, 304, 208}));
        } else {
            // StartRecording returns true here as well. The refusal arrives through the log, and
            // the run ends without StopRecording.
            ASSERT_TRUE(recorder.StartRecording(target));
            ASSERT_TRUE(WaitForRunEnd(recorder));
            EXPECT_EQ(log.Only({"Start", "Stop", "Error", "Question"}),
                      (std::vector<std::string>{questionA, "Error: User aborted!", "Stop"}));
            EXPECT_FALSE(std::filesystem::exists(target));
        }
    }
}

// Covers a codec that is not chosen, one that fails on the way and one that no longer opens. With
// Yes each ends in a complete MSVC file, with No in no file at all.
TEST(Codecs, QuestionsBAndCFallBackOnTheDefaultCodec) {
    REQUIRE_DISPLAY();
    const TTestWindow window(WindowArea, Stripes);
    const std::string questionB = "Question: Error: Not recording AVI file using current "
                                  "compressor.\r\nUse default compressor?";
    const std::string questionC = "Question: You no selected compressor, use default compressor?";
    const TInstalledCodec failing(std::make_shared<TTestCodec>(Code("TBAD")));
    // The first frames succeed, so the failure falls into a running recording, after Start was
    // reported.
    failing.Codec->FailAtFrame = 3;
    const TInstalledCodec missing(std::make_shared<TTestCodec>(Code("TMIS")));
    struct Case {
        const char* what;
        const char* codec; // none: no codec selected
        bool yes;
        std::vector<std::string> events;
    };
    const std::vector<Case> cases = {
        {"no codec, Yes", nullptr, true, {questionC, "Start", "Stop"}},
        // The codec fails while recording: the run ends and a new one starts with MSVC.
        {"a failing codec, Yes",
         "TBAD",
         true,
         {"Start", "Error: Error on write data to AVI stream.", "Stop", questionB, "Start",
          "Stop"}},
        {"a failing codec, No",
         "TBAD",
         false,
         {"Start", "Error: Error on write data to AVI stream.", "Stop", questionB,
          "Error: User aborted!"}},
        // The codec cannot be opened any more when the recording starts.
        {"a codec gone, Yes", "TMIS", true, {questionB, "Start", "Stop"}},
    };
    for (const Case& c : cases) {
        QTemporaryDir folder;
        const std::string target = folder.filePath("B.avi").toStdString();
        TOrvane recorder;
        TEventLog log;
        log.Attach(recorder);
        log.Answer = c.yes;
        PrepareRecorder(recorder, WindowArea);
        // A filter that draws each frame anew: every position holds a frame for the codec, as
        // on a screen in use.
        recorder.SetUseFilters({UseMonoNoise});
        recorder.SetRecordType(CompressOnFly);
        // Present while the list is built, or the codec could not be selected; gone before the
        // start, so opening it fails. Set in each round because the round before left it false.
        missing.Codec->Present = true;
        recorder.GetVideoCompressors();
        // Without a name nothing is selected, which leads to question C.
        if (c.codec) recorder.SetSelectedCompressor(recorder.FindCompressor(Code(c.codec)));
        missing.Codec->Present = false;
        ASSERT_TRUE(recorder.StartRecording(target)) << c.what;
        // Has to last for the failure, the answer and some frames of the second run.
        RunFor(800);
        recorder.StopRecording();
        ASSERT_TRUE(WaitForRunEnd(recorder)) << c.what;
        EXPECT_EQ(log.Only({"Start", "Stop", "Error: Error on", "Error: User", "Question"}),
                  c.events)
            << c.what;
        if (c.yes) {
            // Name, handler and file have to agree on the codec that did the work, not on the one
            // selected.
            EXPECT_EQ(recorder.VideoCodecName(), "MS Video Codec") << c.what;
            EXPECT_EQ(recorder.CodecHandler(), Code("MSVC")) << c.what;
            auto probe = ProbeVideo(target);
            EXPECT_EQ(probe["codec_name"], "msvideo1") << c.what;
            EXPECT_EQ(probe["width"], "120") << c.what;
            // After a restart the file and the two counters have to describe the same run; frames
            // of the failed run counted on one side only would break the equation.
            EXPECT_EQ(probe["nb_frames"],
                      std::to_string(recorder.CapturedFrames() + recorder.DroppedFrames()))
                << c.what;
        } else {
            EXPECT_FALSE(std::filesystem::exists(target)) << c.what;
        }
    }
}
