// SPDX-License-Identifier: GPL-3.0-or-later
// Every codec in every kind of file that holds it: recorded on the private display and read
// back whole by ffmpeg, which must not say a word about it.
#include "media_tools.h"
#include "platform/avi/media_container.h"
#include "platform/avi/video_codec.h"
#include "recorder_fixture.h"
#include "test_window.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

using namespace vidmora;

namespace {

// Larger than 720x576, where FFV1 starts to code in slices and keeps its tables in the
// stream's format rather than in its frames.
const TRect Area{100, 100, 800, 600};

// The kinds of file each codec goes into, as the README's table of file types says (a GIF is
// made from every video FFmpeg decodes).
struct TCodecKinds {
    const char* FourCC;
    std::set<TContainer> Kinds;
};
// The frames ffmpeg's framecrc output lists (its other lines start with #).
long FrameLines(const std::string& framecrc) {
    std::istringstream lines(framecrc);
    long frames = 0;
    for (std::string line; std::getline(lines, line);)
        frames += !line.empty() && line[0] != '#';
    return frames;
}

const TCodecKinds Table[] = {
    {"H264", {TContainer::Avi, TContainer::Matroska, TContainer::Mp4, TContainer::Gif}},
    {"ULRG", {TContainer::Avi, TContainer::Gif}},
    {"MJPG", {TContainer::Avi, TContainer::Matroska, TContainer::Mp4, TContainer::Gif}},
    {"ZMBV", {TContainer::Avi, TContainer::Gif}},
    {"FFV1", {TContainer::Avi, TContainer::Matroska, TContainer::Gif}},
    {"HFYU", {TContainer::Avi, TContainer::Gif}},
    {"FMP4", {TContainer::Avi, TContainer::Matroska, TContainer::Mp4, TContainer::Gif}},
    {"MPNG", {TContainer::Avi, TContainer::Mp4, TContainer::Gif}},
    {"MSVC", {TContainer::Avi, TContainer::Gif}},
    {"AV01",
     {TContainer::Avi, TContainer::Matroska, TContainer::Mp4, TContainer::WebM, TContainer::Gif}},
    {"VP90", {TContainer::Avi, TContainer::Matroska, TContainer::WebM, TContainer::Gif}},
};

} // namespace

TEST(CodecContainers, EachKindOfFileHoldsTheCodecsOfTheTable) {
    std::set<std::uint32_t> tabled;
    for (const TCodecKinds& row : Table) {
        const std::uint32_t fourCC = FourCCFromText(row.FourCC);
        tabled.insert(fourCC);
        for (const TContainer container : AllContainers)
            EXPECT_EQ(ContainerTakesVideo(container, fourCC), row.Kinds.count(container) == 1)
                << row.FourCC << " in " << ContainerTitle(container);
    }
    // Every built-in codec is in the table.
    for (std::size_t index = 0; const auto codec = VideoCodecAt(index); ++index)
        if (codec->Available()) {
            EXPECT_EQ(tabled.count(codec->FourCC()), 1u) << codec->Name();
        }
}

// A picture that changes in every frame (the noise filter), so that codecs with frames coded
// from earlier ones write those too, and whose size no codec needs to pad.
TEST(CodecContainers, EveryCodecDecodesWithoutAMessageInEveryKindThatHoldsIt) {
    REQUIRE_DISPLAY();
    const TTestWindow window(Area, {0xFF0000, 0x336699, 0xFFFFFF, 0x000000});
    for (const TCodecKinds& row : Table)
        for (const TContainer container : row.Kinds) {
            const std::string what = std::string(row.FourCC) + " in " + ContainerTitle(container);
            SCOPED_TRACE(what);
            TTestRecording run(Area);
            const std::string target =
                run.Folder.filePath(QString("clip") + ContainerExtension(container)).toStdString();
            UseCodec(run.Recorder, row.FourCC);
            ASSERT_NE(run.Recorder.SelectedCompressor(), -1);
            run.Recorder.SetUseFilters({UseMonoNoise});
            ASSERT_TRUE(run.Recorder.StartRecording(target));
            // Frames enough to code some from earlier ones, however busy the machine.
            for (int waited = 0; run.Recorder.CapturedFrames() < 12 && waited < 10000;
                 waited += 100)
                RunFor(100);
            run.Recorder.StopRecording();
            ASSERT_TRUE(WaitForRunEnd(run.Recorder));
            ASSERT_TRUE(run.Recorder.SaveSucceeded())
                << ::testing::PrintToString(run.Log.Entries());
            // ffmpeg's Motion JPEG decoder calls the empty frames of skipped positions frames
            // without their end; only AVI has such frames.
            const TAllowedMessage allowed = std::string(row.FourCC) == "MJPG"
                                                ? TAllowedMessage::MotionJpeg
                                                : TAllowedMessage::None;
            // The noise is finer than a GIF's palette: its pictures map onto one, which lasts.
            EXPECT_GT(FrameLines(Decode(target, "v", "-f framecrc", allowed)),
                      container == TContainer::Gif ? 0 : 10);
        }
}
