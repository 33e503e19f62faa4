// SPDX-License-Identifier: GPL-3.0-or-later
#include "selection/frame_layout.h"

#include <QPainter>

namespace vidmora {

TFrameLayout LayOutFrame(int x, int y, int width, int height, int border, int cornerArm,
                         const QFontMetrics& metrics, const QString& caption) {
    const int b = border;
    const int tw = metrics.horizontalAdvance(caption);
    const int th = metrics.height();
    const int ww = width + 3 * b;
    const int wh = height + th + 3 * b;
    TFrameLayout layout;
    // With x = y = 100, a 200 by 100 rectangle, border 2 and text height 16, the window is 206 by
    // 122 at (96, 80).
    layout.Geometry = QRect(x - 2 * b, y - 2 * b - th, ww, wh);
    layout.FrameRect = QRect(0, th, ww, wh - th);

    // The hole starts right after the left and top lines and ends at the rectangle's right
    // and bottom edges: the lines never cover a captured pixel.
    layout.Shape = QRegion(0, 0, ww, wh) - QRegion(tw, 0, ww - tw, th) -
                   QRegion(b, th + b, width + b, height + b);
    if (cornerArm > 0) {
        const int c = cornerArm;
        // Cuts the middle rows, then the middle columns. If two arms fill a side, the size is zero
        // or negative, the region is empty and that side stays whole.
        layout.Shape -= QRegion(0, c + th, ww, wh - c - (c + th));
        layout.Shape -= QRegion(c, th, ww - 2 * c, wh - th);
    }
    return layout;
}

void PaintFrameWindow(QPainter& painter, const QFontMetrics& metrics, const QString& caption,
                      const QRect& frameRect, const TFrameColours& colours) {
    const QRect captionCell(0, 0, metrics.horizontalAdvance(caption), metrics.height());
    painter.fillRect(captionCell, colours.CaptionBackground);
    painter.setPen(colours.CaptionText);
    painter.drawText(captionCell, Qt::AlignLeft | Qt::AlignTop, caption);
    painter.fillRect(frameRect, colours.Frame);
}

} // namespace vidmora
