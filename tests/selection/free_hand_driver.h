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

    // The pointer comes from one pixel aside, so that the window always sees a move.
    bool MoveTo(QPoint point) {
        FInput.MoveTo(point.x() - 1, point.y() - 1);
        FInput.MoveTo(point.x(), point.y());
        const QString position = QString("X: %1 Y: %2\n").arg(point.x()).arg(point.y());
        return WaitFor([&] { return FWindow.Hint().startsWith(position); }, 5000);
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
