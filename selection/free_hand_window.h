// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/core/bitmap.h"
#include "selection/selection_window.h"

#include <QPoint>
#include <QString>
#include <array>
#include <functional>
#include <optional>

namespace vidmora {

// A window over the whole desktop that shows the screen as it was when the window opened, so
// that nothing moves while the user aims. A red cross follows the mouse; a press fixes one
// corner, a drag shows the opposite one with a second cross, and the release of a drag that
// changed both coordinates accepts the rectangle. A click or a straight drag leaves the
// window open. A tooltip at the mouse tells its position, the size and the keys.
// On the X server the window grabs the screen itself as it opens; where it cannot (a Wayland
// desktop), it is handed the monitor's picture and covers that monitor full screen.
class TFreeHandWindow : public TSelectionWindow {
public:
    TFreeHandWindow();
    ~TFreeHandWindow() override;

    // Before the window shows: it covers Monitor full screen with Picture (the monitor's
    // pixels) and takes the rectangle in the monitor's pixels, from the mouse events.
    void CoverMonitor(const TRect& monitor, TBitmap picture);

    bool Dragging() const { return FDragging; }
    bool AreaSelected() const { return FAreaSelected; }
    QPoint StartPoint() const { return FStartPoint; }
    QPoint EndPoint() const { return FEndPoint; }
    // The tooltip text as the last mouse move built it; empty after a press.
    QString Hint() const { return FHint; }
    // The frozen desktop.
    const TBitmap& Snapshot() const { return FSnapshot; }

    // Called for the Esc key where the window has the keys itself (handed a monitor): no
    // system-wide key reaches the program there.
    std::function<void()> OnEscape;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // One of the four red lines; a vertical one stands at Position as x, a horizontal one at
    // Position as y. Each spans the whole window.
    struct TCrossLine {
        bool Vertical;
        bool Visible = false;
        int Position = 0;
    };
    enum { StartVertical, StartHorizontal, EndVertical, EndHorizontal };

    QRect LineRect(const TCrossLine& line) const;
    void MoveLine(TCrossLine& line, bool visible, int position);
    void ShowStartCrossAt(const QPoint& point);
    void Normalise();
    void ShowHint(const QPoint& cursor, const QPoint& windowPoint);
    // Where the mouse is in the window, and that place on the screen.
    QPoint WindowPoint(const QMouseEvent* event) const;
    QPoint ScreenPoint(const QPoint& windowPoint) const;
    // Picture pixels per window pixel.
    double PictureScale() const;
    // False while a window handed its monitor is not yet full screen: the desktop shows it at
    // another size first, and a press then would be taken at another scale than its release.
    bool TakesMouse() const;

    std::array<TCrossLine, 4> FLines{{{true}, {false}, {true}, {false}}};
    bool FDragging = false;
    bool FAreaSelected = false;
    QPoint FStartPoint;
    QPoint FEndPoint;
    QString FHint;
    TBitmap FSnapshot;
    // The monitor it was handed a picture of; none where it grabs the screen itself.
    std::optional<TRect> FMonitor;
};

} // namespace vidmora
