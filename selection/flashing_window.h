// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/core/colour.h"

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>

namespace vidmora {

// The frame shown around the capture rectangle while the recorder previews or records: thin
// lines just outside the rectangle, so that they are never recorded, and a caption strip
// above its top-left corner. The window is shaped to the lines and the strip; everything else
// is see-through, also for the mouse. It stays on top and never takes the focus; the caller
// shows and hides it.
class TFlashingWnd : public QWidget {
public:
    static constexpr int BorderWidth = 2;
    // The length of the corner arms left with LineRectClear.
    static constexpr int CornerArm = 30;

    explicit TFlashingWnd(QWidget* owner = nullptr);

    // Moves, sizes and shapes the window around the screen rectangle (X, Y, Width, Height);
    // with LineRectClear only the four corners of the frame remain.
    void PlaceFrame(int x, int y, int width, int height, bool lineRectClear,
                    const QString& caption);
    // Draws the caption (black on yellow) and the frame in Color at once; nothing before the
    // first PlaceFrame.
    void PaintFrame(TColor color, const QString& caption);
    // In window coordinates: below the caption strip, the whole width. Empty before PlaceFrame.
    QRect FrameRect() const { return FFrameRect; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect FFrameRect;
    QColor FColor;
    QString FCaption;
};

} // namespace vidmora
