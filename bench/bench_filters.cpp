// SPDX-License-Identifier: GPL-3.0-or-later
// Each colour filter on a full-HD 32-bit frame, in bytes per second, beside memcpy of the
// same frame.
#include "filters/colour_filters.h"
#include "filters/rotation.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <random>

using namespace vidmora;

namespace {

constexpr int FrameWidth = 1920;
constexpr int FrameHeight = 1080;

// The bytes are noise from a generator with a fixed seed, and std::mt19937 yields the same
// sequence everywhere, so each run filters an identical picture and figures from different runs
// can be compared. The fourth byte of a pixel is random too.
TBitmap ScreenLikeFrame() {
    TBitmap frame(FrameWidth, FrameHeight, pf32bit);
    std::mt19937 random(7);
    for (int row = 0; row < FrameHeight; ++row)
        for (int i = 0; i < frame.BytesPerLine(); ++i)
            frame.ScanLine(row)[i] = random() & 0xFF;
    return frame;
}

// Both bitmaps are made before the loop, so neither their allocation nor the noise counts; what is
// timed is the filter call alone with its clobber.
void RunFilter(benchmark::State& state, const std::function<void(TBitmap&)>& filter) {
    const TBitmap original = ScreenLikeFrame();
    TBitmap frame(FrameWidth, FrameHeight, pf32bit);
    const std::size_t bytes = static_cast<std::size_t>(FrameHeight) * frame.BytesPerLine();
    for (auto _ : state) {
        // Every pass filters the same picture, not the last pass's result.
        state.PauseTiming();
        // One copy starting at row 0 covers the whole frame, which relies on the rows lying one
        // after another in memory from ScanLine(0) on, with no gap beyond BytesPerLine.
        std::memcpy(frame.ScanLine(0), original.ScanLine(0), bytes);
        state.ResumeTiming();
        filter(frame);
        // Tells the compiler that the pixels may be read elsewhere, so it cannot drop the filter's
        // writes as unused.
        benchmark::ClobberMemory();
    }
    // Counts the frame once a pass however often a filter reads it: at four bytes a pixel 1920 x
    // 1080 x 4 = 8294400 bytes, the same as Memcpy counts, so the two rates compare directly.
    state.SetBytesProcessed(state.iterations() * FrameHeight * frame.BytesPerLine());
}

void Memcpy(benchmark::State& state) {
    TBitmap source = ScreenLikeFrame();
    TBitmap target(FrameWidth, FrameHeight, pf32bit);
    const std::size_t bytes = static_cast<std::size_t>(FrameHeight) * source.BytesPerLine();
    for (auto _ : state) {
        std::memcpy(target.ScanLine(0), source.ScanLine(0), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

} // namespace

BENCHMARK(Memcpy)->Unit(benchmark::kMillisecond);
// The lambda fixes the strength, because RunFilter calls a filter with the bitmap alone; filters
// without a strength are passed as they are.
BENCHMARK_CAPTURE(RunFilter, Brightness, [](TBitmap& b) {
    ApplyBrightness(b, 60);
})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunFilter, Darkness, [](TBitmap& b) {
    ApplyDarkness(b, 60);
})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunFilter, Contrast, [](TBitmap& b) {
    ApplyContrast(b, 60);
})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunFilter, Saturation, [](TBitmap& b) {
    ApplySaturation(b, 400);
})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunFilter, ColorNoise, [](TBitmap& b) {
    ApplyColorNoise(b, 40);
})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunFilter, MonoNoise, [](TBitmap& b) {
    ApplyMonoNoise(b, 40);
})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunFilter, Posterize, [](TBitmap& b) {
    ApplyPosterize(b, 64);
})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunFilter, ColorAdjust, [](TBitmap& b) {
    ApplyColorAdjust(b, 20, -20, 5);
})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunFilter, GrayScale, ApplyGrayScale)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunFilter, Sepia, ApplySepia)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunFilter, RotateLeft, [](TBitmap& b) {
    // The target is made and destroyed inside the timed call, so the memory it needs is part of
    // this figure.
    TBitmap turned;
    RotateBitmap(b, turned, 90, clBlack);
})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunFilter, FlipBoth, [](TBitmap& b) {
    FlipBitmap(&b, 2);
})->Unit(benchmark::kMillisecond);
