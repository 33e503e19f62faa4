// SPDX-License-Identifier: GPL-3.0-or-later
#include "counter_screen.h"

#include "media_tools.h"

#include <QCoreApplication>
#include <QThread>
#include <cmath>

namespace {

// Shows a window whose colour encodes the seconds since the start, and reads those numbers back
// from a recording of it. Red carries the counter in steps of 20, so counter 3 gives red 70, and
// counters up to 12 fit in a byte.
std::uint32_t CounterColour(int counter) {
    const std::uint32_t red = 10 + 20 * counter;
    return red << 16 | (255 - red) << 8 | 80;
}

} // namespace

TCounterScreen::TCounterScreen(const vidmora::TRect& area) : FArea(area) {
    Show(0);
    FStarted = std::chrono::steady_clock::now();
}

void TCounterScreen::Start() {
    FStarted = std::chrono::steady_clock::now();
    Show(FShown = 0);
}

// The limit is measured from the start, not from this call, so later calls go on counting. It is
// tested before the counter is shown: CountUntil(3) ends without showing 3.
void TCounterScreen::CountUntil(double seconds) {
    for (;;) {
        const double now =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - FStarted).count();
        if (now >= seconds) return;
        const int counter = static_cast<int>(now);
        if (counter != FShown) Show(FShown = counter);
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
}

int TCounterScreen::CounterOfRed(int red) {
    // Rounding allows for colours changed a little by encoding: reds from 60 to 79 all give 3.
    return static_cast<int>(std::lround((red - 10) / 20.0));
}

void TCounterScreen::Show(int counter) {
    // The new window covers the old one before it goes, so that no grab sees neither.
    const int next = 1 - FShowing;
    FWindows[next].emplace(FArea, std::vector<std::uint32_t>{CounterColour(counter)});
    FWindows[FShowing].reset();
    FShowing = next;
}

std::vector<int> RecordedCounters(const std::string& file, const vidmora::TRect& area, int fps) {
    // Empty positions as the frame before, at the stream's rate, as many as the stream has.
    const auto video = ProbeStream(file, "v", TAllowedMessage::ChannelLayoutGuess);
    const std::string frames = Decode(file, "v",
                                      "-fps_mode cfr -r " + std::to_string(fps) + " -frames:v " +
                                          video.at("nb_frames") + " -f rawvideo -pix_fmt rgb24",
                                      TAllowedMessage::ChannelLayoutGuess);
    const std::size_t frameSize = static_cast<std::size_t>(area.Width) * area.Height * 3;
    // The red byte of the centre pixel, well away from the edges: for 32 x 16 it is (8 * 32 + 16)
    // * 3 = 816.
    const std::size_t middle =
        (static_cast<std::size_t>(area.Height / 2) * area.Width + area.Width / 2) * 3;
    std::vector<int> counters;
    // The cast to an unsigned byte matters where char is signed, since a red of 250 would
    // otherwise read as -6. An incomplete frame at the end is left out.
    for (std::size_t at = 0; at + frameSize <= frames.size(); at += frameSize)
        counters.push_back(
            TCounterScreen::CounterOfRed(static_cast<std::uint8_t>(frames[at + middle])));
    return counters;
}
