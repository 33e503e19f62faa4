// SPDX-License-Identifier: GPL-3.0-or-later
// A full-HD screen grab through the shared-memory segment against plain XGetImage, on the
// display in $DISPLAY.
#include "platform/x11/screen_grab.h"

#include <benchmark/benchmark.h>

using namespace vidmora;

namespace {

void Grab(benchmark::State& state, bool sharedMemory, TRasterOp op) {
    // Connecting and setting up happen once, before the loop, and stay out of the figure.
    TScreenGrabber grabber(sharedMemory);
    if (!grabber.Valid()) {
        state.SkipWithError("no X display with a 32-bit screen");
        return;
    }
    // Lives outside the loop, so each pass hands Grab the bitmap the last one left.
    TBitmap frame;
    const TRect area{0, 0, 1920, 1080};
    for (auto _ : state) {
        if (!grabber.Grab(area, frame, op)) state.SkipWithError("grab failed");
        benchmark::ClobberMemory();
    }
    // Four bytes a pixel for the whole area, 8294400 a pass, in step with the rectangle above.
    state.SetBytesProcessed(state.iterations() * 1920 * 1080 * 4);
}

} // namespace

// The flag chooses the way of grabbing and the raster operation is passed on to Grab, so the
// copies with true and false differ in nothing but the transport.
BENCHMARK_CAPTURE(Grab, SharedMemory, true, TRasterOp::Copy)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Grab, SharedMemoryInverted, true, TRasterOp::InvertedCopy)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Grab, XGetImage, false, TRasterOp::Copy)->Unit(benchmark::kMillisecond);
