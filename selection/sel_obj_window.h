// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "selection/selection_window.h"

#include <QString>
#include <QTimer>

namespace vidmora {

// Picks a window on the screen: 25 times a second it finds the window under the mouse and
// draws a thin red frame around it with a caption above its top-left corner. The window is
// shaped to the frame and the caption, so the mouse reaches the windows below; the recorder
// ends it with its cancel and accept keys.
class TSelObjWindow : public TSelectionWindow {
public:
    static constexpr int BorderWidth = 1;
    static constexpr int TrackingInterval = 40; // ms
    static const QString Caption;

    TSelObjWindow();

    // The tracking timer; the recorder stops it before it closes the window.
    QTimer& Timer1() { return FTimer1; }
    // One tracking step: the window under the mouse becomes the area and gets the frame.
    void Timer1Timer();
    // Moves, sizes and shapes the window around the screen rectangle (X, Y, Width, Height).
    void PlaceFrame(int x, int y, int width, int height, const QString& caption);
    // Draws the caption (white on red) and the red frame at once; nothing before the first
    // PlaceFrame.
    void PaintFrame(const QString& caption);
    QRect FrameRect() const { return FFrameRect; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer FTimer1;
    QRect FFrameRect;
    QString FCaption;
};

} // namespace vidmora
