// SPDX-License-Identifier: GPL-3.0-or-later
#include "selection/flashing_window.h"

#include "selection/frame_layout.h"

#include <QFontMetrics>
#include <QPainter>

namespace vidmora {

// PlaceFrame shapes the window and PaintFrame stores colour and caption for paintEvent to draw.
// Both need the same caption, since the mask cuts the strip to the width of the one placed.
TFlashingWnd::TFlashingWnd(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                         Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setGeometry(0, 16, 300, 300);
}

void TFlashingWnd::PlaceFrame(int x, int y, int width, int height, bool lineRectClear,
                              const QString& caption) {
    const TFrameLayout layout =
        LayOutFrame(x, y, width, height, BorderWidth, lineRectClear ? CornerArm : 0,
                    QFontMetrics(font()), caption);
    setGeometry(layout.Geometry);
    FFrameRect = layout.FrameRect;
    // The paint code fills all of FFrameRect, so this mask alone keeps the middle open. For x 100
    // and width 300 the lines cover columns 96-97 and 400-401.
    setMask(layout.Shape);
}

void TFlashingWnd::PaintFrame(TColor color, const QString& caption) {
    if (FFrameRect.isEmpty()) return;
    const std::uint32_t rgb = ColorToRGB(color);
    FColor = QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
    FCaption = caption;
    // Unlike update(), repaints a visible window before returning.
    repaint();
}

void TFlashingWnd::paintEvent(QPaintEvent*) {
    // Until PaintFrame has stored a colour, a paint event draws nothing.
    if (!FColor.isValid()) return;
    QPainter painter(this);
    PaintFrameWindow(painter, QFontMetrics(font()), FCaption, FFrameRect,
                     {Qt::black, Qt::yellow, FColor});
}

} // namespace vidmora
