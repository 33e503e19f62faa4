// SPDX-License-Identifier: GPL-3.0-or-later
// Whether sound capture keeps up while the whole 1920x1080 display is recorded: records the
// display in $DISPLAY for the given seconds (60 by default) with 48000 Hz 16-bit stereo sound
// from the sound server's default source, which must be the pipe source fed through
// $VIDMORA_MIC48_FIFO, and compares the saved sound with what was fed:
//   audio fed <bytes> recorded <bytes> video frames <n> dropped <n> fps <rate>
// The recorded sound is silence, every byte fed, then silence; it exits 1 when a byte was lost
// or changed.
#include "audio/wave_format.h"
#include "engine/orvane.h"
#include "pipe_microphone.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace vidmora;

namespace {

constexpr std::uint32_t BytesPerSecond = 48000 * 4;

std::string Output(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[65536];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            output.append(buffer, got);
        pclose(pipe);
    }
    return output;
}

void Wait(int milliseconds) {
    for (int waited = 0; waited < milliseconds; waited += 10) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60;
    const std::string target = std::string(argc > 2 ? argv[2] : ".") + "/bench-audio.avi";

    TPipeMicrophone mic("VIDMORA_MIC48_FIFO", BytesPerSecond);
    if (!mic.Available()) {
        std::fprintf(stderr, "bench_audio_capture: no pipe source in VIDMORA_MIC48_FIFO\n");
        return 2;
    }
    TOrvane recorder;
    recorder.SetMinimizeAppOnStart(false);
    recorder.SetRecordType(NoCompress);
    // 8-bit frames at 25 positions a second keep the file of a minute near 3 GB; the grab and
    // the palette mapping of every frame still load the machine.
    recorder.SetColors(pf8bit);
    recorder.SetRecord_MSPF(40);
    recorder.SetPlayBack_FPS(25);
    recorder.ScreenArea().SetScreenRegion(FixedStable);
    recorder.ScreenArea().SetRect({0, 0, 1920, 1080});
    recorder.SetUseAudioRecord(true);
    recorder.SetAudioFormatIndex(Stereo16bit48000Hz - 1);
    bool failed = false;
    recorder.OnError = [&](TOrvane*, const std::string& text) {
        std::fprintf(stderr, "error: %s\n", text.c_str());
        failed = true;
    };

    if (!recorder.StartRecording(target) || !WaitForRecordStreams(1)) return 2;
    const auto fed = KnownSamples(BytesPerSecond, seconds);
    mic.Feed(fed);
    while (mic.Fed() < fed.size())
        Wait(100);
    mic.Drain();
    recorder.StopRecording();
    while (recorder.ThreadRunning())
        Wait(100);
    const int frames = recorder.CapturedFrames(), dropped = recorder.DroppedFrames();

    const std::string sound =
        Output("ffmpeg -nostdin -v error -i '" + target + "' -map 0:a:0 -f s16le - 2>/dev/null");
    std::remove(target.c_str());
    // The sound follows the recording's clock: silence until the samples came, every sample
    // fed, then silence until the end.
    const bool intact =
        HoldsAmidSilence(std::vector<std::uint8_t>(sound.begin(), sound.end()), fed);
    std::printf("audio fed %zu recorded %zu video frames %d dropped %d fps %.1f\n", fed.size(),
                sound.size(), frames, dropped, frames / seconds);
    if (!intact) std::printf("the recorded sound is not silence and every sample fed\n");
    return intact && !failed ? 0 : 1;
}
