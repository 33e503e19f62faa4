// SPDX-License-Identifier: GPL-3.0-or-later
// Writes uncompressed 1920x1080 32-bit frames as fast as it can into a temporary AVI file the
// way the recorder does (a durable file synced every second, each frame DIB made from a bitmap
// and written to the plain stream), then syncs it and prints what it took:
//   frames <count> bytes <file size> seconds <time> MB/s <rate> cpu <CPU seconds> system <of
//   them in the kernel>
// The time runs from the first frame to the file's close and final sync, so the rate is the
// disk's pace once the file outgrows what the page cache holds back. scripts/bench --disk runs
// dd with the frame's size as block size on the same folder beside it.
#include "engine/frame_dib.h"
#include "platform/avi/avi_file_settings.h"
#include "platform/core/disk_sync.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/resource.h>

using namespace vidmora;

namespace {

constexpr int FrameWidth = 1920;
constexpr int FrameHeight = 1080;

double CpuSeconds(bool kernelOnly) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double system = usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
    return kernelOnly ? system : system + usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6;
}

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A frame whose rows differ, as a screen's do.
TBitmap Frame() {
    TBitmap frame(FrameWidth, FrameHeight, pf32bit);
    for (int row = 0; row < FrameHeight; ++row)
        for (int i = 0; i < frame.BytesPerLine(); ++i)
            frame.ScanLine(row)[i] = static_cast<std::uint8_t>(row * 7 + i);
    return frame;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_avi_write FRAMES TARGET.avi\n");
        return 2;
    }
    const int frames = std::atoi(argv[1]);
    const std::string target = argv[2];
    const TBitmap bitmap = Frame();
    const TDibHandle format = BitmapToDib(bitmap, 32);

    TAviFileSettings settings;
    settings.Durable = true;
    TAviResult result = AVIERR_OK;
    std::unique_ptr<TAviFile> file = CreateAviFile(target, settings, result);
    if (!file) return 1;
    TAviStreamInfo info;
    info.fccType = streamtypeVIDEO;
    info.dwScale = 1;
    info.dwRate = 60;
    info.dwSuggestedBufferSize = format->Header()->biSizeImage;
    TAviStream* stream = file->CreateStream(info, result);
    if (!stream || stream->SetFormat(0, format->Header(), format->FormatSize()) != AVIERR_OK)
        return 1;

    const double cpuAtStart = CpuSeconds(false), systemAtStart = CpuSeconds(true);
    const double wallAtStart = WallSeconds();
    for (int position = 0; position < frames; ++position) {
        const TDibHandle dib = BitmapToDib(bitmap, 32);
        if (stream->Write(position, 1, dib->Bits(), dib->Header()->biSizeImage, AVIIF_KEYFRAME) !=
            AVIERR_OK)
            return 1;
    }
    if (file->Close() != AVIERR_OK) return 1;
    file.reset();
    const double seconds = WallSeconds() - wallAtStart;
    const double cpu = CpuSeconds(false) - cpuAtStart, system = CpuSeconds(true) - systemAtStart;
    const auto bytes = std::filesystem::file_size(target);
    std::printf("frames %d bytes %llu seconds %.2f MB/s %.1f cpu %.2f system %.2f\n", frames,
                static_cast<unsigned long long>(bytes), seconds, bytes / seconds / 1e6, cpu,
                system);
    std::filesystem::remove(target);
    return 0;
}
