// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

namespace vidmora {

// Discards every typed character but the digits 0 to 9 and backspace in the text boxes it
// is installed on. Keys that type nothing and pasted text pass.
class TDigitFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace vidmora
