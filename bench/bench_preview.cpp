// SPDX-License-Identifier: GPL-3.0-or-later
// How many preview images a second the recorder's tick delivers for a full-HD, 32-bit area of
// the display in $DISPLAY, with the timer asking for a tick every millisecond:
//   preview <images> seconds <time> fps <images a second>
#include "engine/orvane.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>

using namespace vidmora;

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3;

    TOrvane recorder;
    recorder.SetPlayBack_FPS(1000);
    recorder.SetDrawAreaCapture(false);
    recorder.ScreenArea().SetScreenRegion(FixedStable);
    recorder.ScreenArea().SetRect({0, 0, 1920, 1080});
    int images = 0;
    recorder.OnPreview = [&](TOrvane*, TBitmap* bitmap, bool, bool) {
        images += bitmap != nullptr;
    };

    recorder.SetPreview(true);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < seconds * 1000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    recorder.SetPreview(false);
    const double took = clock.elapsed() / 1000.0;
    std::printf("preview %d seconds %.2f fps %.1f\n", images, took, images / took);
    return 0;
}
