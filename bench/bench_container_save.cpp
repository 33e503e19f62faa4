// SPDX-License-Identifier: GPL-3.0-or-later
// Times the save of a recording (an AVI file of H.264 video as the recorder writes it, and a
// WAV file of its sound) into each container, beside ffmpeg copying the same streams into the
// same container (for MP4 with the sound made AAC by FFmpeg's own encoder, as the save does),
// and prints the speeds in MB of the source files a second and their ratios. They take turns a
// few times, each after a sync, and the best run of each counts, so that other work on the
// machine weighs less; the spread of the runs is printed too. Every file goes into Folder and is
// removed at the end.
//   bench_container_save VIDEO.avi SOUND.wav FOLDER
#include "platform/avi/avi_read_stream.h"
#include "platform/avi/avi_save.h"
#include "platform/avi/container_save.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace vidmora;

namespace {

constexpr int Runs = 3;

// How long Job takes, after a sync so that it does not wait for the writes of the run before;
// a negative value when it fails.
double Seconds(const std::function<bool()>& job) {
    if (std::system("sync") != 0) return -1;
    const auto start = std::chrono::steady_clock::now();
    if (!job()) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct TTimes {
    double Best = -1, Worst = -1;
    void Add(double seconds) {
        if (Best < 0 || seconds < Best) Best = seconds;
        Worst = std::max(Worst, seconds);
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_container_save VIDEO.avi SOUND.wav FOLDER\n");
        return 2;
    }
    const std::string video = argv[1], sound = argv[2];
    const std::filesystem::path folder = argv[3];
    const double megabytes =
        static_cast<double>(std::filesystem::file_size(video) + std::filesystem::file_size(sound)) /
        1e6;
    const auto save = [&](const std::string& fileName, std::optional<TContainer> container) {
        TAviResult error = AVIERR_OK;
        const std::unique_ptr<TAviReadStream> picture = TAviReadStream::Open(video, error);
        const std::unique_ptr<TAviReadStream> samples = TAviReadStream::Open(sound, error);
        if (!picture || !samples) return false;
        const std::vector<TAviReadStream*> streams{picture.get(), samples.get()};
        const bool saved = container
                               ? SaveContainer(fileName, *container, {}, streams,
                                               DefaultSoundCodec(*container)) == AVIERR_OK
                               : SaveAvi(fileName, {}, streams, {nullptr, nullptr}) == AVIERR_OK;
        std::filesystem::remove(fileName);
        return saved;
    };
    const auto ffmpeg = [&](const std::string& fileName, const std::string& soundCodec) {
        const bool copied =
            std::system(("ffmpeg -nostdin -v error -y -i '" + video + "' -i '" + sound +
                         "' -map 0:v -map 1:a -c:v copy -c:a " + soundCodec + " '" + fileName + "'")
                            .c_str()) == 0;
        std::filesystem::remove(fileName);
        return copied;
    };
    struct TCase {
        const char* Name;
        std::optional<TContainer> Container;
        const char* Extension;
        const char* FfmpegSound;
    };
    const TCase cases[] = {
        {"AVI", std::nullopt, ".avi", "copy"},
        {"Matroska", TContainer::Matroska, ".mkv", "copy"},
        {"MP4", TContainer::Mp4, ".mp4", "aac -movflags +faststart"},
    };
    std::printf("source   %8.0f MB (video and sound)\n", megabytes);
    std::printf("%-9s %14s %14s %6s\n", "container", "save MB/s", "ffmpeg MB/s", "ratio");
    for (const TCase& each : cases) {
        const std::string saved = (folder / (std::string("saved") + each.Extension)).string();
        const std::string copied = (folder / (std::string("copied") + each.Extension)).string();
        TTimes ours, theirs;
        for (int run = 0; run < Runs; ++run) {
            const double ourRun = Seconds([&] { return save(saved, each.Container); });
            const double theirRun = Seconds([&] { return ffmpeg(copied, each.FfmpegSound); });
            if (ourRun < 0 || theirRun < 0) {
                std::fprintf(stderr, "the %s save or ffmpeg's copy failed\n", each.Name);
                return 1;
            }
            ours.Add(ourRun);
            theirs.Add(theirRun);
        }
        // Best (and worst) run of each.
        std::printf("%-9s %6.0f (%5.0f) %6.0f (%5.0f) %6.2f\n", each.Name, megabytes / ours.Best,
                    megabytes / ours.Worst, megabytes / theirs.Best, megabytes / theirs.Worst,
                    theirs.Best / ours.Best);
    }
    return 0;
}
