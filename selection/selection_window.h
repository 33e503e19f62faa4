// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/core/rect.h"

#include <QDialog>

namespace vidmora {

// A window in which the user chooses the capture rectangle. The recorder shows it modally,
// takes the rectangle when it closes with Accepted and ends it through its key commands:
// the window reads no keys itself.
class TSelectionWindow : public QDialog {
public:
    // The rectangle chosen so far, in screen pixels.
    int AreaLeft() const { return FArea.Left; }
    int AreaTop() const { return FArea.Top; }
    int AreaWidth() const { return FArea.Width; }
    int AreaHeight() const { return FArea.Height; }
    TRect Area() const { return FArea; }

protected:
    TSelectionWindow();
    void keyPressEvent(QKeyEvent* event) override;

    TRect FArea;
};

} // namespace vidmora
