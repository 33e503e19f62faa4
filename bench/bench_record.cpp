// SPDX-License-Identifier: GPL-3.0-or-later
// Records the whole screen of $DISPLAY (or of the Wayland desktop) for a number of seconds,
// without compression (at 32 bits, or at 24 or 32 with RAW24 or RAW32 in place of the codec) or
// compressed while recording by the codec FOURCC, as the side-by-side comparison with ffmpeg's
// x11grab does, and prints what it took:
//   frames <positions> captured <frames> seconds <time> cpu <CPU seconds> system <of them in the
//   kernel> bytes <file size>
// CPU time counts every thread of the process from the start of the recording to its stop
// (with a codec: to the end of the run, so the last frames compressed count too); the file is
// then saved and measured, and left for the caller to remove, so that the removal counts in no
// measure of the process, as in none of ffmpeg's. The recorder's temporary file is synced to the
// disk every second from a thread of its own; with VIDMORA_BENCH_NO_SYNC=1 it is not, to measure
// what the syncing costs. The syncs made, the largest resident size and, on a Wayland desktop, the
// frames its screen cast sent while recording ("desktop frames N") are told on the standard
// error. Like ffmpeg, it draws the cursor and no time stamp.
#include "engine/orvane.h"
#include "engine/screen_sources.h"
#include "platform/avi/video_codec.h"
#include "platform/core/disk_sync.h"
#include "platform/portal/portal_screen_source.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/resource.h>

using namespace vidmora;

namespace {

double SystemSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + SystemSeconds();
}

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: bench_record SECONDS TARGET.avi [FOURCC|RAW24|RAW32]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen"); // fonts for the time stamp, no window
    QGuiApplication application(argc, argv);
    const bool syncing = qgetenv("VIDMORA_BENCH_NO_SYNC") != "1";
    TDiskSyncer::Shared().SetEnabled(syncing);
    const double seconds = std::atof(argv[1]);

    TOrvane recorder;
    recorder.SetMinimizeAppOnStart(false);
    recorder.SetRecordType(NoCompress);
    recorder.SetRecord_MSPF(16);
    recorder.SetPlayBack_FPS(60);
    recorder.ScreenArea().SetScreenRegion(FullScreen);
    recorder.OnTimeStampWanted = [](TOrvane*) { return false; };
    std::string codec = argc == 4 ? argv[3] : "";
    if (codec == "RAW24" || codec == "RAW32") {
        recorder.SetColors(codec == "RAW24" ? pf24bit : pf32bit);
        codec.clear();
    }
    if (!codec.empty()) {
        recorder.SetAreaToScreen();
        recorder.GetVideoCompressors();
        recorder.SetSelectedCompressor(recorder.FindCompressor(FourCCFromText(codec)));
        if (recorder.SelectedCompressor() == -1) {
            std::fprintf(stderr, "no codec %s for this screen\n", codec.c_str());
            return 1;
        }
        recorder.SetRecordType(CompressOnFly);
    }
    double cpuAtStart = 0, wallAtStart = 0, cpuAtStop = 0, wallAtStop = 0, systemAtStart = 0,
           systemAtStop = 0;
    // The frames a Wayland desktop's screen cast sent while recording.
    const bool portal = ChosenScreenSource() == TScreenSourceKind::Portal;
    long long desktopFramesAtStart = 0, desktopFramesAtStop = 0;
    recorder.OnStart = [&](TOrvane*) {
        if (portal) desktopFramesAtStart = TPortalScreenSource::Shared().FrameCount();
        cpuAtStart = CpuSeconds();
        systemAtStart = SystemSeconds();
        wallAtStart = WallSeconds();
    };
    recorder.OnStop = [&](TOrvane*) {
        if (cpuAtStop == 0 && codec.empty()) {
            cpuAtStop = CpuSeconds();
            systemAtStop = SystemSeconds();
            wallAtStop = WallSeconds();
        }
    };
    // The save begins once the codec has handed over its last frame.
    recorder.OnSaving = [&](TOrvane*, int, const std::string&, bool&) {
        if (cpuAtStop == 0) {
            cpuAtStop = CpuSeconds();
            systemAtStop = SystemSeconds();
        }
    };
    recorder.OnError = [](TOrvane*, const std::string& text) {
        std::fprintf(stderr, "error: %s\n", text.c_str());
    };

    if (!recorder.StartRecording(argv[2])) return 1;
    while (wallAtStart == 0 || WallSeconds() - wallAtStart < seconds)
        QThread::msleep(5);
    recorder.StopRecording();
    if (portal) desktopFramesAtStop = TPortalScreenSource::Shared().FrameCount();
    if (!codec.empty()) wallAtStop = WallSeconds();
    while (recorder.ThreadRunning()) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    std::error_code missing;
    const auto bytes = std::filesystem::file_size(argv[2], missing);
    std::printf("frames %d captured %d seconds %.2f cpu %.2f system %.2f bytes %llu\n",
                recorder.CapturedFrames() + recorder.DroppedFrames(), recorder.CapturedFrames(),
                wallAtStop - wallAtStart, cpuAtStop - cpuAtStart, systemAtStop - systemAtStart,
                missing ? 0ull : static_cast<unsigned long long>(bytes));
    std::fprintf(stderr, "disk syncs %s: %lld\n", syncing ? "on" : "off",
                 TDiskSyncer::Shared().Syncs());
    if (portal)
        std::fprintf(stderr, "desktop frames %lld\n", desktopFramesAtStop - desktopFramesAtStart);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::fprintf(stderr, "maximum resident size: %ld kB\n", usage.ru_maxrss);
    return 0;
}
