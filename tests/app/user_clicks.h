// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractButton>
#include <QTest>

// Clicks a button where a user does: near its left end, on the box of a check box or radio
// button, which a click in the middle of a wide one misses.
inline void ClickOn(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
}
