#include "selection/flashing_window.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRegion>

namespace vidmora {

TFlashingWnd::TFlashingWnd(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                         Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setGeometry(0, 16, 300, 300);
}

void TFlashingWnd::PlaceFrame(int x, int y, int width, int height, bool lineRectClear,
                              const QString& caption) {
    const int b = BorderWidth;
    const QFontMetrics metrics(font());
    const int tw = metrics.horizontalAdvance(caption);
    const int th = metrics.height();
    const int ww = width + 3 * b;
    const int wh = height + th + 3 * b;
    setGeometry(x - 2 * b, y - 2 * b - th, ww, wh);
    FFrameRect = QRect(0, th, ww, wh - th);

    // The hole starts right after the left and top lines and ends at the rectangle's right
    // and bottom edges: the lines never cover a captured pixel.
    QRegion shape = QRegion(0, 0, ww, wh) - QRegion(tw, 0, ww - tw, th) -
                    QRegion(b, th + b, width + b, height + b);
    if (lineRectClear) {
        const int c = CornerArm;
        shape -= QRegion(0, c + th, ww, wh - c - (c + th));
        shape -= QRegion(c, th, ww - 2 * c, wh - th);
    }
    setMask(shape);
}

void TFlashingWnd::PaintFrame(TColor color, const QString& caption) {
    if (FFrameRect.isEmpty()) return;
    const std::uint32_t rgb = ColorToRGB(color);
    FColor = QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
    FCaption = caption;
    repaint();
}

void TFlashingWnd::paintEvent(QPaintEvent*) {
    if (!FColor.isValid()) return;
    QPainter painter(this);
    const QFontMetrics metrics(font());
    const QRect captionCell(0, 0, metrics.horizontalAdvance(FCaption), metrics.height());
    painter.fillRect(captionCell, Qt::yellow);
    painter.setPen(Qt::black);
    painter.drawText(captionCell, Qt::AlignLeft | Qt::AlignTop, FCaption);
    painter.fillRect(FFrameRect, FColor);
}

} // namespace vidmora
