// SPDX-License-Identifier: GPL-3.0-or-later
#include "selection/selection_window.h"

#include <QKeyEvent>

namespace vidmora {

TSelectionWindow::TSelectionWindow()
    : QDialog(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {}

// Esc must not close the window behind the recorder's back.
void TSelectionWindow::keyPressEvent(QKeyEvent* event) {
    event->ignore();
}

} // namespace vidmora
