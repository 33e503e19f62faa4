// SPDX-License-Identifier: GPL-3.0-or-later
// Frames are grabbed at the time of their positions: each carries the time of its grab, drawn
// by the overlay, and the file read back tells it.
#include "media_tools.h"
#include "platform/core/clock.h"
#include "recorder_fixture.h"
#include "test_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace vidmora;

namespace {

const TRect Area{100, 100, 64, 32};
constexpr int Bits = 32; // of the grab time, each a 2 x 2 block in the top rows

// Writes Ms into the top rows of Frame: bit i white or black at columns 2i and 2i + 1.
void DrawTime(TBitmap& frame, std::uint32_t ms) {
    const int bytesPerPixel = frame.BytesPerLine() / frame.Width();
    for (int row = 0; row < 2; ++row)
        for (int bit = 0; bit < Bits; ++bit)
            std::fill_n(frame.ScanLine(row) + 2 * bit * bytesPerPixel, 2 * bytesPerPixel,
                        (ms >> bit & 1) ? 0xFF : 0x00);
}

// The time drawn into a decoded frame (rgb24, top row first).
std::uint32_t ReadTime(const std::uint8_t* frame) {
    std::uint32_t ms = 0;
    for (int bit = 0; bit < Bits; ++bit)
        if (frame[(2 * bit + 1) * 3 + Area.Width * 3] > 128) ms |= 1u << bit;
    return ms;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

// The frame of position n is grabbed at n periods after the first, the time the sound
// recorded meanwhile lies at: not half a period before it.
TEST(FrameTiming, EachFrameIsGrabbedAtTheTimeOfItsPosition) {
    REQUIRE_DISPLAY();
    const TTestWindow window(Area, {0x336699});
    for (int fps : {1, 5, 30}) {
        SCOPED_TRACE(std::to_string(fps) + " frames a second");
        TTestRecording run(Area);
        run.Recorder.SetColors(pf24bit);
        run.Recorder.SetPlayBack_FPS(fps);
        run.Recorder.SetRecord_MSPF(1000 / fps);
        // Every position is grabbed, with its time.
        run.Recorder.SetOvelayDrawing(true);
        run.Recorder.OnOverlay = [](TOrvane*, TBitmap& frame, int, int) {
            DrawTime(frame, static_cast<std::uint32_t>(MonotonicMs()));
        };
        ASSERT_TRUE(run.Recorder.StartRecording(run.Target));
        RunFor(3200);
        run.Recorder.StopRecording();
        ASSERT_TRUE(WaitForRunEnd(run.Recorder));
        ASSERT_TRUE(run.Recorder.SaveSucceeded());

        const std::string video = Decode(run.Target, "v", "-f rawvideo -pix_fmt rgb24");
        const std::size_t frameSize = Area.Width * Area.Height * 3;
        const int frames = static_cast<int>(video.size() / frameSize);
        ASSERT_GE(frames, 3 * fps);
        const auto* pixels = reinterpret_cast<const std::uint8_t*>(video.data());
        const std::uint32_t first = ReadTime(pixels);
        std::vector<double> offsets;
        // The last frame is grabbed at the stop.
        for (int n = 1; n + 1 < frames; ++n)
            offsets.push_back(static_cast<std::int32_t>(ReadTime(pixels + n * frameSize) - first) -
                              n * 1000.0 / fps);
        EXPECT_NEAR(Median(offsets), 0, 10);
    }
}
