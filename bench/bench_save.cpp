// SPDX-License-Identifier: GPL-3.0-or-later
// Times the save of an uncompressed recording of about 1 GB (1920x1080 frames at 32 bits)
// against cp of the same file, both into the folder given, and prints both speeds and their
// ratio. They take turns a few times, each after a sync, and the best run of each counts, so
// that dirty pages of the run before and other work on the machine weigh less. Both write into
// the page cache: the time until the data reaches the disk is not counted. The files are
// removed at the end.
//   bench_save FOLDER
#include "platform/avi/avi_file.h"
#include "platform/avi/avi_save.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace vidmora;

namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;
constexpr std::int64_t FrameSize = std::int64_t{Width} * Height * 4;
constexpr int Frames = 125;
constexpr int Runs = 3;

// A BITMAPINFOHEADER of 32-bit rows, bottom up.
std::vector<std::uint8_t> FrameFormat() {
    std::vector<std::uint8_t> format(40, 0);
    const auto put = [&](std::size_t at, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            format[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    put(0, 40, 4);
    put(4, Width, 4);
    put(8, Height, 4);
    put(12, 1, 2);
    put(14, 32, 2);
    put(20, static_cast<std::uint32_t>(FrameSize), 4);
    return format;
}

TAviResult WriteRecording(const std::string& fileName) {
    TAviResult error = AVIERR_OK;
    const std::unique_ptr<TAviFile> file = TAviFile::Create(fileName, error);
    if (!file) return error;
    TAviStreamInfo info;
    info.fccType = streamtypeVIDEO;
    info.dwRate = 30;
    info.dwScale = 1;
    info.rcFrame = {0, 0, Width, Height};
    TAviStream* video = file->CreateStream(info, error);
    if (!video) return error;
    const std::vector<std::uint8_t> format = FrameFormat();
    error = video->SetFormat(0, format.data(), static_cast<std::int64_t>(format.size()));
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(FrameSize));
    for (int position = 0; position < Frames && error == AVIERR_OK; ++position) {
        for (std::size_t at = 0; at < frame.size(); at += 4096)
            frame[at] = static_cast<std::uint8_t>(position);
        error = video->Write(position, 1, frame.data(), FrameSize, AVIIF_KEYFRAME);
    }
    const TAviResult closed = file->Close();
    return error != AVIERR_OK ? error : closed;
}

// How long Job takes, after a sync so that it does not wait for the writes of the run before;
// a negative value when it fails.
double Seconds(const std::function<bool()>& job) {
    if (std::system("sync") != 0) return -1;
    const auto start = std::chrono::steady_clock::now();
    if (!job()) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_save FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const std::string source = (folder / "bench_save_source.avi").string();
    const std::string saved = (folder / "bench_save_saved.avi").string();
    const std::string copied = (folder / "bench_save_copied.avi").string();
    if (const TAviResult error = WriteRecording(source)) {
        std::fprintf(stderr, "cannot write %s: error 0x%08X\n", source.c_str(),
                     static_cast<unsigned>(error));
        std::filesystem::remove(source);
        return 1;
    }
    const double megabytes = static_cast<double>(std::filesystem::file_size(source)) / 1e6;

    const auto save = [&] {
        TAviResult error = AVIERR_OK;
        const std::unique_ptr<TAviReadStream> stream = TAviReadStream::Open(source, error);
        return stream && SaveAvi(saved, {}, {stream.get()}, {nullptr}) == AVIERR_OK;
    };
    const auto copy = [&] {
        return std::system(("cp '" + source + "' '" + copied + "'").c_str()) == 0;
    };
    // Turn about, so that a change in the load of the machine meets both.
    double saveSeconds = 0, copySeconds = 0;
    for (int run = 0; run < Runs; ++run) {
        const double saveRun = Seconds(save);
        const double copyRun = Seconds(copy);
        if (saveRun < 0 || copyRun < 0) {
            saveSeconds = copySeconds = -1;
            break;
        }
        if (run == 0 || saveRun < saveSeconds) saveSeconds = saveRun;
        if (run == 0 || copyRun < copySeconds) copySeconds = copyRun;
    }
    std::filesystem::remove(source);
    std::filesystem::remove(saved);
    std::filesystem::remove(copied);
    if (saveSeconds <= 0 || copySeconds <= 0) {
        std::fprintf(stderr, "the save or the copy failed\n");
        return 1;
    }
    std::printf("file     %8.0f MB\n", megabytes);
    std::printf("SaveAvi  %8.0f MB/s\n", megabytes / saveSeconds);
    std::printf("cp       %8.0f MB/s\n", megabytes / copySeconds);
    std::printf("ratio SaveAvi/cp: %.2f\n", copySeconds / saveSeconds);
    return 0;
}
