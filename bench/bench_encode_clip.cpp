// SPDX-License-Identifier: GPL-3.0-or-later
// Compresses a clip through the recorder's compressing stream into an AVI file, as a recording
// with CompressionQuality 10000 and a key frame every 300 frames compresses while it records
// (60 frames a second in the file and Record_MSPF 16, or the FPS given), so that the same
// frames can be compressed by ffmpeg beside it. The clip comes on the standard input as raw 32-bit
// frames, blue, green, red and a fourth byte, top row first (what `ffmpeg -f rawvideo -pix_fmt
// bgr0` writes), and each goes to the next position. Prints what it took:
//   frames <count> cpu <CPU seconds> bytes <file size> seconds <wall-clock seconds>
// The CPU seconds count every thread of the process, from the first frame read to the file's
// close. Driven by scripts/bench --quality.
//   bench_encode_clip WIDTH HEIGHT TARGET.avi [FOURCC, H264 by default [FPS, 60 by default]]
#include "engine/codec_choice.h"
#include "platform/avi/avi_file_settings.h"
#include "platform/avi/video_codec.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace vidmora;

namespace {

constexpr int KeyFramesEvery = 300;
constexpr int Quality = 10000;

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc > 6) {
        std::fprintf(stderr, "usage: bench_encode_clip WIDTH HEIGHT TARGET.avi [FOURCC [FPS]]\n");
        return 2;
    }
    const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
    const std::uint32_t handler = FourCCFromText(argc >= 5 ? argv[4] : "H264");
    const int framesPerSecond = argc == 6 ? std::atoi(argv[5]) : 60;
    const int msPerFrame = framesPerSecond > 0 ? 1000 / framesPerSecond : 0;
    if (width <= 0 || height <= 0 || !FindVideoCodec(handler) || msPerFrame <= 0) {
        std::fprintf(stderr, "bench_encode_clip: no such frame size or codec\n");
        return 2;
    }
    // A frame DIB's header: 32 bits, rows bottom-up as the recorder's frames lie.
    BITMAPINFOHEADER format{};
    format.biSize = sizeof format;
    format.biWidth = width;
    format.biHeight = height;
    format.biPlanes = 1;
    format.biBitCount = 32;
    format.biSizeImage = static_cast<std::uint32_t>(width) * 4 * height;

    TAviResult result = AVIERR_OK;
    std::unique_ptr<TAviFile> file = CreateAviFile(argv[3], TAviFileSettings{}, result);
    if (!file) return 1;
    TAviStreamInfo info;
    info.fccType = streamtypeVIDEO;
    info.fccHandler = handler;
    info.dwScale = 1;
    info.dwRate = static_cast<std::uint32_t>(framesPerSecond);
    info.dwQuality = Quality;
    info.dwSuggestedBufferSize = format.biSizeImage;
    TAviStream* plain = file->CreateStream(info, result);
    if (!plain) return 1;
    std::unique_ptr<TAviStream> stream = MakeCompressedStream(
        *plain, RunCompressOptions(handler, KeyFramesEvery, Quality, msPerFrame), result);
    if (!stream || stream->SetFormat(0, &format, sizeof format) != AVIERR_OK) {
        std::fprintf(stderr, "bench_encode_clip: the codec refuses the frames\n");
        return 1;
    }

    const double cpuAtStart = CpuSeconds();
    const auto wallAtStart = std::chrono::steady_clock::now();
    std::vector<std::uint8_t> frame(format.biSizeImage);
    const std::ptrdiff_t rowBytes = static_cast<std::ptrdiff_t>(width) * 4;
    std::int64_t position = 0;
    while (std::fread(frame.data(), frame.size(), 1, stdin) == 1) {
        if (stream->WriteRows(position++, frame.data(), rowBytes, format.biSizeImage, 0,
                              TChangedRows::Every()) != AVIERR_OK)
            return 1;
    }
    if (stream->Flush() != AVIERR_OK) return 1;
    stream.reset();
    if (file->Close() != AVIERR_OK) return 1;
    file.reset();
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallAtStart;
    std::printf("frames %lld cpu %.2f bytes %llu seconds %.2f\n", static_cast<long long>(position),
                CpuSeconds() - cpuAtStart,
                static_cast<unsigned long long>(std::filesystem::file_size(argv[3])), wall.count());
    return 0;
}
