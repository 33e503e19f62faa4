// SPDX-License-Identifier: GPL-3.0-or-later
#include "event_wait.h"
#include "media_tools.h"
#include "recorder_fixture.h"
#include "selection/flashing_window.h"
#include "test_window.h"

#include "platform/x11/screen_grab.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <chrono>
#include <functional>

using namespace vidmora;

namespace {

// Runs the recorder on an X display and checks the images that OnPreview delivers, the blinking
// frame around the area, and that this frame stays out of the saved file. TPreviewLog turns each
// call into a plain TPreviewCall under a lock, because calls arrive on the recording thread while
// a run is on. The tests attach the log before they start a preview or a run, wait until enough
// calls are in, and then examine copies of them. Where pixels matter, a test window of one known
// colour lies under the area.
constexpr std::uint32_t Below = 0x336699; // the test window under the capture area

// One call of OnPreview; the capture loop makes them on the recording thread.
struct TPreviewCall {
    bool HasBitmap;
    bool Preview;
    bool Recording;
    int Width, Height;
    std::uint32_t Centre; // 0xRRGGBB of the image's middle pixel
    TColor FrameColor;
    std::chrono::steady_clock::time_point Time;
};

// The handler set by Attach holds a pointer to this log, so the log must neither move nor go away
// while the recorder can still call it.
class TPreviewLog {
public:
    void Attach(TOrvane& recorder) {
        recorder.OnPreview = [this](TOrvane* sender, TBitmap* bitmap, bool preview,
                                    bool recording) {
            // Size and centre stay 0 for a call without an image. The frame colour is read during
            // the call, as it may have changed by the time the test looks.
            TPreviewCall call{bitmap != nullptr,
                              preview,
                              recording,
                              0,
                              0,
                              0,
                              sender->FrameColor(),
                              std::chrono::steady_clock::now()};
            if (bitmap) {
                call.Width = bitmap->Width();
                call.Height = bitmap->Height();
                // A pixel takes 4 bytes, with blue first. For an area of 200x100 this is row 50,
                // 400 bytes in.
                const std::uint8_t* p = bitmap->ScanLine(call.Height / 2) + 4 * (call.Width / 2);
                call.Centre = (p[2] << 16) | (p[1] << 8) | p[0];
            }
            // The pixels are read before the lock is taken, so it is held only for the append.
            std::lock_guard guard(FLock);
            FCalls.push_back(call);
        };
    }
    // Returns copies, so the caller can go through them while new calls come in. The filter runs
    // with the lock held and must not call the log itself: the mutex is not recursive, and the
    // thread would wait for itself.
    std::vector<TPreviewCall> Calls(const std::function<bool(const TPreviewCall&)>& keep) const {
        std::lock_guard guard(FLock);
        std::vector<TPreviewCall> kept;
        for (const TPreviewCall& call : FCalls)
            if (keep(call)) kept.push_back(call);
        return kept;
    }
    std::size_t Count() const {
        std::lock_guard guard(FLock);
        return FCalls.size();
    }

private:
    mutable std::mutex FLock;
    std::vector<TPreviewCall> FCalls;
};

bool WithBitmap(const TPreviewCall& call) {
    return call.HasBitmap;
}
bool DuringRecording(const TPreviewCall& call) {
    return call.Recording;
}

bool FrameShown(const TOrvane& recorder) {
    // The window pointer can be null, so it is tested before it is used.
    return recorder.FrameWindow() && recorder.FrameWindow()->isVisible();
}

bool IsFrameColour(std::uint32_t rgb) {
    // These are the default region colours, so this fits only a recorder whose colours were left
    // as they are.
    return rgb == 0xFF0000 || rgb == 0x00FF00;
} // clRed, clLime

} // namespace

TEST(Preview, PreviewingDeliversImagesOfTheAreaAndStopsWhenSwitchedOff) {
    REQUIRE_DISPLAY();
    const TRect area{120, 140, 200, 100};
    const TTestWindow window(area, {Below});
    TOrvane recorder;
    PrepareRecorder(recorder, area);
    TPreviewLog log;
    log.Attach(recorder);
    int updates = 0;
    recorder.OnUpdate = [&](TOrvane*) { ++updates; };

    recorder.SetPreview(true);
    // Images, updates and the frame window may come in any order, so the wait ends only when all
    // three have been seen.
    ASSERT_TRUE(WaitFor(
        [&] { return log.Calls(WithBitmap).size() >= 3 && updates >= 1 && FrameShown(recorder); }));
    for (const TPreviewCall& call : log.Calls(WithBitmap)) {
        EXPECT_TRUE(call.Preview);
        EXPECT_FALSE(call.Recording);
        EXPECT_EQ(call.Width, area.Width);
        EXPECT_EQ(call.Height, area.Height);
        EXPECT_EQ(call.Centre, Below);
    }
    // Every call so far carried an image. This must be checked before the preview is switched off,
    // because that adds a call without one.
    EXPECT_TRUE(log.Calls([](const TPreviewCall& call) { return !call.HasBitmap; }).empty());
    // A preview writes no video: the codec name is empty and no frames are counted, although the
    // capturing rate is measured.
    EXPECT_EQ(recorder.VideoCodecName(), "");
    EXPECT_EQ(recorder.CapturedFrames(), 0);
    EXPECT_GT(recorder.RealCapturingFPS(), 0);
    EXPECT_NE(recorder.ElapsedTimeText().find(" : "), std::string::npos);

    recorder.SetPreview(false);
    // The closing call without an image must be in the log by the time SetPreview returns, as
    // nothing waits for it here.
    const std::size_t calls = log.Count();
    const auto last = log.Calls([](const TPreviewCall&) { return true; }).back();
    EXPECT_FALSE(last.HasBitmap);
    EXPECT_FALSE(last.Preview);
    EXPECT_FALSE(last.Recording);
    EXPECT_FALSE(recorder.Previewing());
    EXPECT_FALSE(FrameShown(recorder));
    RunFor(300); // the timer is gone: nothing more comes
    EXPECT_EQ(log.Count(), calls);
}

TEST(Preview, AFullScreenRecordingWithoutPreviewDeliversNoImages) {
    REQUIRE_DISPLAY();
    QTemporaryDir folder;
    TOrvane recorder;
    PrepareRecorder(recorder, {0, 0, 100, 100});
    recorder.ScreenArea().SetScreenRegion(FullScreen);
    recorder.SetRecord_MSPF(200); // few full-screen frames
    TPreviewLog log;
    log.Attach(recorder);

    ASSERT_TRUE(recorder.StartRecording(folder.filePath("Full.avi").toStdString()));
    // The calls go on during the recording, but they bring no image.
    ASSERT_TRUE(WaitFor([&] { return log.Calls(DuringRecording).size() >= 5; }));
    EXPECT_FALSE(FrameShown(recorder));
    recorder.CancelCapture();
    ASSERT_TRUE(WaitForRunEnd(recorder));
    for (const TPreviewCall& call : log.Calls(DuringRecording)) {
        EXPECT_FALSE(call.HasBitmap);
        EXPECT_FALSE(call.Preview);
    }
}

TEST(Preview, DuringARecordingOnlyAreasUpTo640By480AreShown) {
    REQUIRE_DISPLAY();
    // 640 is the widest area still shown and 641 the first that is not. The height stays at its
    // limit of 480, so the width alone decides.
    for (const int width : {640, 641}) {
        SCOPED_TRACE(width);
        const bool shown = width <= 640;
        QTemporaryDir folder;
        TOrvane recorder;
        PrepareRecorder(recorder, {0, 0, width, 480});
        recorder.SetRecord_MSPF(100);
        TPreviewLog log;
        log.Attach(recorder);

        recorder.SetPreview(true);
        // The size limit holds only during a recording: before it, the area 641 wide must deliver
        // images too.
        ASSERT_TRUE(WaitFor([&] { return !log.Calls(WithBitmap).empty(); }));
        ASSERT_TRUE(recorder.StartRecording(folder.filePath("Preview.avi").toStdString()));
        ASSERT_TRUE(WaitFor([&] { return log.Calls(DuringRecording).size() >= 5; }));
        recorder.CancelCapture();
        // After the end of the run no more recording calls are added, so the log can be judged as
        // a whole.
        ASSERT_TRUE(WaitForRunEnd(recorder));
        recorder.SetPreview(false);

        for (const TPreviewCall& call : log.Calls(DuringRecording)) {
            EXPECT_EQ(call.HasBitmap, shown);
            EXPECT_EQ(call.Preview, shown);
            if (call.HasBitmap) {
                EXPECT_EQ(call.Width, width);
                EXPECT_EQ(call.Height, 480);
            }
        }
    }
}

TEST(Preview, TheFrameColourAlternatesOncePerUpdateRate) {
    REQUIRE_DISPLAY();
    constexpr int UpdateRate = 300;
    TOrvane recorder;
    PrepareRecorder(recorder, {50, 50, 64, 48});
    recorder.SetUpdateRate(UpdateRate);
    recorder.SetRegionColor1(clBlue);
    recorder.SetRegionColor2(clWhite);
    TPreviewLog log;
    log.Attach(recorder);

    // The colour of each change, and when it was seen.
    const auto changes = [&] {
        // Calls that repeat the colour of the last kept one are dropped: red, red, blue, blue,
        // white becomes red, blue, white, each with the time it was first seen.
        std::vector<TPreviewCall> seen;
        for (const TPreviewCall& call : log.Calls(WithBitmap))
            if (seen.empty() || seen.back().FrameColor != call.FrameColor) seen.push_back(call);
        return seen;
    };
    recorder.SetPreview(true);
    ASSERT_TRUE(WaitFor([&] { return changes().size() >= 5; }));
    recorder.SetPreview(false);

    const std::vector<TPreviewCall> seen = changes();
    EXPECT_EQ(seen[0].FrameColor, clRed); // the start value, until the first change
    for (std::size_t i = 1; i < seen.size(); ++i) {
        // Entry 0 is the red start value, so the odd entries have the first region colour and the
        // even ones the second.
        EXPECT_EQ(seen[i].FrameColor, i % 2 ? clBlue : clWhite) << i;
        // Ticks come every 20 ms; a change every tick would come far sooner than this.
        if (i > 1) {
            // Half the rate, 150 ms, leaves room for late ticks and is still far above 20 ms. The
            // first change is not measured, because the red before it did not begin with a change.
            EXPECT_GE(seen[i].Time - seen[i - 1].Time, std::chrono::milliseconds(UpdateRate / 2))
                << i;
        }
    }
}

TEST(Preview, TheFrameWindowAroundTheAreaIsNotRecorded) {
    REQUIRE_DISPLAY();
    const TRect area{300, 200, 160, 120};
    const TTestWindow window(area, {Below});
    QTemporaryDir folder;
    const std::string target = folder.filePath("Framed.avi").toStdString();
    TOrvane recorder;
    PrepareRecorder(recorder, area);
    recorder.SetDrawAreaCapture(true);
    recorder.SetLineRectClear(false);
    recorder.SetUpdateRate(50); // both colours show during the recording

    // The frame is on the screen, right around the area, before the first frame is taken.
    recorder.SetPreview(true);
    TScreenGrabber grabber;
    // Four pixels more on each side: the area of 160x120 at (300, 200) becomes 168x128 at (296,
    // 196), so the grab takes in the frame just outside the area.
    const TRect around{area.Left - 4, area.Top - 4, area.Width + 8, area.Height + 8};
    TBitmap shot;
    ASSERT_TRUE(WaitFor([&] {
        // A grab that fails counts as not yet, and the wait tries again.
        if (!FrameShown(recorder) || !grabber.Grab(around, shot)) return false;
        const std::uint8_t* p = shot.ScanLine(0) + 4 * (around.Width / 2); // the top line
        return IsFrameColour((p[2] << 16) | (p[1] << 8) | p[0]);
    }));
    recorder.SetPreview(false);

    ASSERT_TRUE(recorder.StartRecording(target));
    // The frame has to be visible while frames are being captured, or its absence from the file
    // would prove nothing.
    ASSERT_TRUE(WaitFor([&] { return recorder.CapturedFrames() >= 20 && FrameShown(recorder); }));
    recorder.StopRecording();
    ASSERT_TRUE(WaitForRunEnd(recorder));
    EXPECT_FALSE(FrameShown(recorder));

    // The first frame in the file and the last: a still area is grabbed once, and the positions
    // after repeat it.
    const int frames = static_cast<int>(ProbePackets(target, "v").size());
    for (const int index : {0, frames - 1}) {
        const std::vector<std::uint8_t> frame = DecodeFrame(target, index);
        // Decoded frames have 3 bytes a pixel, so 160x120 gives 57600 bytes. A shorter frame would
        // make the pixel counts below meaningless.
        ASSERT_EQ(frame.size(), static_cast<std::size_t>(area.Width * area.Height * 3)) << index;
        // The first counter tells whether the frame window got into the picture, the second
        // whether anything but the window's colour did. A frame-coloured pixel counts in both.
        int frameColoured = 0, other = 0;
        for (std::size_t i = 0; i < frame.size(); i += 3) {
            // Red comes first in decoded frames, unlike in the recorder's bitmaps, where blue
            // does.
            const std::uint32_t rgb = (frame[i] << 16) | (frame[i + 1] << 8) | frame[i + 2];
            frameColoured += IsFrameColour(rgb);
            other += rgb != Below;
        }
        EXPECT_EQ(frameColoured, 0) << "frame " << index;
        EXPECT_EQ(other, 0) << "frame " << index;
    }
}
