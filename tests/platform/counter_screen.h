// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/core/rect.h"
#include "test_window.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// A window on the test display that shows a counter as its colour: 0 from the start, one more
// every second after Start.
class TCounterScreen {
public:
    explicit TCounterScreen(const vidmora::TRect& area);
    const vidmora::TRect& Area() const { return FArea; }
    void Start();
    // Serves Qt's events and shows each second's counter until Seconds after Start.
    void CountUntil(double seconds);
    // The counter a decoded frame's red shows.
    static int CounterOfRed(int red);

private:
    void Show(int counter);

    vidmora::TRect FArea;
    std::optional<TTestWindow> FWindows[2]; // the one showing, and the next
    int FShowing = 0;
    std::chrono::steady_clock::time_point FStarted;
    int FShown = 0;
};

// The counter of each stream position of an AVI file recorded of a counter screen of Area at
// Fps positions a second (empty positions show the frame before; ffprobe's guess of the rate
// goes by the frames that are not empty).
std::vector<int> RecordedCounters(const std::string& file, const vidmora::TRect& area, int fps);
