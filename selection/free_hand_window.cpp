// SPDX-License-Identifier: GPL-3.0-or-later
#include "selection/free_hand_window.h"

#include "platform/x11/monitors.h"
#include "platform/x11/screen_grab.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>

namespace vidmora {

namespace {

constexpr int LineWidth = 2;
// Line feed before carriage return, as the hint has always put it.
const QString LineBreak = QStringLiteral("\n\r");

} // namespace

TFreeHandWindow::TFreeHandWindow() {
    setMouseTracking(true);
    // The snapshot covers every pixel: nothing is erased before painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    const TRect desktop = DesktopRect();
    FSnapshot = TBitmap(std::max(desktop.Width, 1), std::max(desktop.Height, 1));
}

TFreeHandWindow::~TFreeHandWindow() {
    QToolTip::hideText();
}

void TFreeHandWindow::CoverMonitor(const TRect& monitor, TBitmap picture) {
    FMonitor = monitor;
    FSnapshot = std::move(picture);
    // The desktop places its windows itself: full screen is the way to cover a monitor.
    setWindowState(windowState() | Qt::WindowFullScreen);
}

void TFreeHandWindow::showEvent(QShowEvent* event) {
    if (!FMonitor) {
        // Taken before the window reaches the screen, so that the screen is what the user saw.
        const TRect desktop = DesktopRect();
        setGeometry(0, 0, desktop.Width, desktop.Height);
        TScreenGrabber grabber(false);
        grabber.Grab({0, 0, desktop.Width, desktop.Height}, FSnapshot);
    }
    FAreaSelected = false;
    for (TCrossLine& line : FLines)
        line.Visible = false;
    TSelectionWindow::showEvent(event);
}

void TFreeHandWindow::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect target = event->rect();
    const double scale = PictureScale();
    painter.drawImage(QRectF(target), FSnapshot.Image(),
                      QRectF(target.x() * scale, target.y() * scale, target.width() * scale,
                             target.height() * scale));
    for (const TCrossLine& line : FLines)
        if (line.Visible) painter.fillRect(LineRect(line), Qt::red);
}

QRect TFreeHandWindow::LineRect(const TCrossLine& line) const {
    return line.Vertical ? QRect(line.Position, 0, LineWidth, height())
                         : QRect(0, line.Position, width(), LineWidth);
}

void TFreeHandWindow::MoveLine(TCrossLine& line, bool visible, int position) {
    if (line.Visible == visible && line.Position == position) return;
    if (line.Visible) update(LineRect(line));
    line.Visible = visible;
    line.Position = position;
    if (line.Visible) update(LineRect(line));
}

void TFreeHandWindow::ShowStartCrossAt(const QPoint& point) {
    MoveLine(FLines[StartVertical], true, point.x());
    MoveLine(FLines[StartHorizontal], true, point.y());
    MoveLine(FLines[EndVertical], false, FLines[EndVertical].Position);
    MoveLine(FLines[EndHorizontal], false, FLines[EndHorizontal].Position);
}

// The rectangle covers the columns from the smaller x up to, not including, the larger one;
// likewise the rows.
void TFreeHandWindow::Normalise() {
    const auto span = [](int start, int end, int& first, int& length) {
        first = end > start ? start : end;
        length = end > start ? end - start : start - end;
    };
    span(FStartPoint.x(), FEndPoint.x(), FArea.Left, FArea.Width);
    span(FStartPoint.y(), FEndPoint.y(), FArea.Top, FArea.Height);
}

bool TFreeHandWindow::TakesMouse() const {
    return !FMonitor || (isFullScreen() && screen() && size() == screen()->size());
}

double TFreeHandWindow::PictureScale() const {
    return FMonitor && width() > 0 ? static_cast<double>(FSnapshot.Width()) / width() : 1.0;
}

// The X server's window lies at the screen's origin, where the pointer's place is the window's;
// elsewhere the pointer's place on the screen is not known, only the event's in the window.
QPoint TFreeHandWindow::WindowPoint(const QMouseEvent* event) const {
    return FMonitor ? event->position().toPoint() : QCursor::pos();
}

QPoint TFreeHandWindow::ScreenPoint(const QPoint& windowPoint) const {
    if (!FMonitor) return windowPoint;
    const double scale = PictureScale();
    return {FMonitor->Left + qRound(windowPoint.x() * scale),
            FMonitor->Top + qRound(windowPoint.y() * scale)};
}

void TFreeHandWindow::ShowHint(const QPoint& cursor, const QPoint& windowPoint) {
    QString hint = QStringLiteral("X: %1 Y: %2").arg(cursor.x()).arg(cursor.y());
    if (FArea.Width != 0 && FArea.Height != 0)
        hint += LineBreak +
                QStringLiteral("Selected Area : %1 x %2").arg(FArea.Width).arg(FArea.Height);
    hint += LineBreak + QString(40, QLatin1Char('-')) + LineBreak +
            QStringLiteral("For Cancel Press (Esc Key)") + LineBreak +
            QStringLiteral("For Select Press (Ctrl+Left Click)");
    FHint = hint;
    // A carriage return at the start of a line would show as a blank in the tip.
    const QPoint tipAt = FMonitor ? mapToGlobal(windowPoint) : cursor;
    QToolTip::showText(tipAt, QString(hint).remove(QLatin1Char('\r')), this);
}

void TFreeHandWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!TakesMouse()) return;
    const QPoint point = WindowPoint(event);
    const QPoint cursor = ScreenPoint(point);
    if (FDragging) {
        MoveLine(FLines[StartVertical], true, FLines[StartVertical].Position);
        MoveLine(FLines[StartHorizontal], true, FLines[StartHorizontal].Position);
        MoveLine(FLines[EndVertical], true, point.x());
        MoveLine(FLines[EndHorizontal], true, point.y());
        FEndPoint = cursor;
        FAreaSelected = true;
    } else if (!FAreaSelected) {
        ShowStartCrossAt(point);
    }
    Normalise();
    ShowHint(cursor, point);
}

void TFreeHandWindow::mousePressEvent(QMouseEvent* event) {
    FHint.clear();
    QToolTip::hideText();
    if (event->button() != Qt::LeftButton || !TakesMouse()) return;
    if (FAreaSelected && FArea.Width != 0 && FArea.Height != 0) {
        done(Accepted);
        return;
    }
    // Presses beyond the first monitor start nothing (a window handed its monitor covers no other).
    if (!FMonitor) {
        const std::vector<TRect> monitors = Monitors();
        if (monitors.empty() || event->position().x() >= monitors.front().Width) return;
    }

    const QPoint point = WindowPoint(event);
    const QPoint cursor = ScreenPoint(point);
    FArea = {};
    FDragging = true;
    FAreaSelected = false;
    ShowStartCrossAt(point);
    FStartPoint = cursor;
    FEndPoint = cursor;
}

void TFreeHandWindow::keyPressEvent(QKeyEvent* event) {
    if (FMonitor && OnEscape && event->key() == Qt::Key_Escape) {
        OnEscape();
        return;
    }
    TSelectionWindow::keyPressEvent(event);
}

void TFreeHandWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (!TakesMouse()) return;
    Normalise();
    FDragging = false;
    const TCrossLine& startX = FLines[StartVertical];
    const TCrossLine& startY = FLines[StartHorizontal];
    const TCrossLine& endX = FLines[EndVertical];
    const TCrossLine& endY = FLines[EndHorizontal];
    FAreaSelected = !(startX.Position == endX.Position || startY.Position == endY.Position ||
                      (!endX.Visible && !endY.Visible));
    if (event->button() == Qt::LeftButton && FAreaSelected && FArea.Width != 0 && FArea.Height != 0)
        done(Accepted);
}

} // namespace vidmora
