// SPDX-License-Identifier: GPL-3.0-or-later
// The whole frame pipeline (grab, time stamp, cursor, depth, filters, frame DIB) at 1920x1080
// on the display in $DISPLAY, for each colour depth, without and with a filter.
#include "engine/orvane.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

using namespace vidmora;

namespace {

void GrabFrame(benchmark::State& state, TPixelFormat colors, TUseFilters filters) {
    TOrvane recorder;
    recorder.SetColors(colors);
    recorder.SetUseFilters(filters);
    recorder.FilterValues().SetFilterValue(8, 60); // brightness
    TBitmap bitmap;
    for (auto _ : state) {
        TDibHandle dib = recorder.GrabFrame(gmBitmapAndDib, &bitmap, 0, 1080, 1920, 0, 0);
        if (!dib) {
            state.SkipWithError("no frame: is there an X display?");
            break;
        }
        benchmark::DoNotOptimize(dib->Bits());
    }
}

} // namespace

BENCHMARK_CAPTURE(GrabFrame, Bits8, pf8bit, TUseFilters{})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GrabFrame, Bits16, pf16bit, TUseFilters{})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GrabFrame, Bits24, pf24bit, TUseFilters{})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GrabFrame, Bits32, pf32bit, TUseFilters{})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GrabFrame, Bits8Brightness, pf8bit, TUseFilters{UseBrightness})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GrabFrame, Bits16Brightness, pf16bit, TUseFilters{UseBrightness})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GrabFrame, Bits24Brightness, pf24bit, TUseFilters{UseBrightness})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GrabFrame, Bits32Brightness, pf32bit, TUseFilters{UseBrightness})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen"); // fonts for the time stamp, no window
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
