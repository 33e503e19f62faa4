// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFontMetrics>
#include <QRect>
#include <QRegion>
#include <QString>

class QPainter;

namespace vidmora {

// Where a frame window goes around a capture rectangle and which of its pixels it shows: lines
// of Border pixels just outside the rectangle (a gap of Border on the left and top, touching
// it on the right and bottom) and a caption strip above the top-left corner.
struct TFrameLayout {
    QRect Geometry;  // the window on the screen
    QRect FrameRect; // in window coordinates: below the caption strip, the whole width
    QRegion Shape;   // in window coordinates: the caption strip and the lines
};

// CornerArm > 0 keeps only the four corners of the lines, with arms of that length.
TFrameLayout LayOutFrame(int x, int y, int width, int height, int border, int cornerArm,
                         const QFontMetrics& metrics, const QString& caption);

struct TFrameColours {
    QColor CaptionText;
    QColor CaptionBackground;
    QColor Frame;
};

// Draws the caption at the top left and fills FrameRect; the window's shape keeps only the
// lines of it.
void PaintFrameWindow(QPainter& painter, const QFontMetrics& metrics, const QString& caption,
                      const QRect& frameRect, const TFrameColours& colours);

} // namespace vidmora
