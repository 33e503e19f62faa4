// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "selection/free_hand_window.h"
#include "tests/platform/event_wait.h"
#include "tests/platform/synthetic_input.h"

#include <QPoint>

// Drives a free-hand window with the real pointer, waiting each time until the window has
// seen the input.
class TFreeHandDriver {
public:
    explicit TFreeHandDriver(vidmora::TFreeHandWindow& window) : FWindow(window) {}

    // The pointer comes from one pixel aside, and the window sees that first: Qt drops a
    // move to the place where it last saw the pointer (also in an earlier window), and
    // merges moves that arrive together.
    bool MoveTo(QPoint point) {
        const auto seen = [this](int x, int y) {
            const QString position = QString("X: %1 Y: %2\n").arg(x).arg(y);
            return WaitFor([&] { return FWindow.Hint().startsWith(position); }, 100);
        };
        for (int attempt = 0; attempt < 50; ++attempt) {
            FInput.MoveTo(point.x() - 1, point.y() - 1);
            seen(point.x() - 1, point.y() - 1);
            FInput.MoveTo(point.x(), point.y());
            if (seen(point.x(), point.y())) return true;
        }
        return false;
    }
    // True when the press started a drag.
    bool Press() {
        FInput.Press();
        return WaitFor([&] { return FWindow.Dragging(); }, 500);
    }
    void Release() {
        FInput.Release();
        WaitFor([&] { return !FWindow.Dragging(); }, 5000);
    }
    bool Drag(QPoint from, QPoint to) {
        if (!MoveTo(from)) return false;
        Press();
        const bool moved = MoveTo(to);
        Release();
        return moved;
    }

private:
    vidmora::TFreeHandWindow& FWindow;
    TSyntheticInput FInput;
};
