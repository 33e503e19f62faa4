// SPDX-License-Identifier: GPL-3.0-or-later
#include "selection/sel_obj_window.h"

#include "platform/x11/cursor.h"
#include "platform/x11/window_at_point.h"
#include "selection/frame_layout.h"

#include <QPainter>

namespace vidmora {

// Follows the mouse with a frame: a timer step looks up the window under the cursor, stores its
// bounds in FArea and redraws. PlaceFrame has to come before PaintFrame in a step, because it sets
// FFrameRect, and both PaintFrame and paintEvent do nothing while that is empty. The caption takes
// part twice, in the layout and in the drawing, so both calls get the same text.
const QString TSelObjWindow::Caption = QStringLiteral("Cancel: Esc -- Select: Ctrl+Enter");

TSelObjWindow::TSelObjWindow() {
    setAttribute(Qt::WA_NoSystemBackground);
    FTimer1.setInterval(TrackingInterval);
    QObject::connect(&FTimer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
}

void TSelObjWindow::showEvent(QShowEvent* event) {
    // The first step places the frame before the window appears anywhere else.
    Timer1Timer();
    FTimer1.start();
    TSelectionWindow::showEvent(event);
}

void TSelObjWindow::Timer1Timer() {
    int x = 0, y = 0;
    if (!CursorPosition(x, y)) return;
    // With nothing under the mouse the last rectangle stays.
    const auto found = WindowFromPoint(x, y);
    if (!found) return;
    FArea = found->Bounds;
    PlaceFrame(FArea.Left, FArea.Top, FArea.Width, FArea.Height, Caption);
    PaintFrame(Caption);
    // Raised again at each step, so that a window which came up since the last one does not keep
    // covering the frame.
    raise();
}

void TSelObjWindow::PlaceFrame(int x, int y, int width, int height, const QString& caption) {
    const TFrameLayout layout =
        LayOutFrame(x, y, width, height, BorderWidth, 0, QFontMetrics(font()), caption);
    setGeometry(layout.Geometry);
    FFrameRect = layout.FrameRect;
    setMask(layout.Shape);
}

void TSelObjWindow::PaintFrame(const QString& caption) {
    if (FFrameRect.isEmpty()) return;
    FCaption = caption;
    // repaint() draws before it returns; update() would leave the drawing to a later turn of the
    // event loop.
    repaint();
}

void TSelObjWindow::paintEvent(QPaintEvent*) {
    if (FFrameRect.isEmpty()) return;
    QPainter painter(this);
    PaintFrameWindow(painter, QFontMetrics(font()), FCaption, FFrameRect,
                     {Qt::white, Qt::red, Qt::red});
}

} // namespace vidmora
