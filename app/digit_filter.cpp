// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/digit_filter.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace vidmora {

bool TDigitFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !qobject_cast<QLineEdit*>(watched)) return false;
    const QString text = static_cast<QKeyEvent*>(event)->text();
    // Control characters (backspace, the Ctrl+V of a paste, ...) are not typed characters.
    if (text.isEmpty() || !text[0].isPrint()) return false;
    return !(text.size() == 1 && text[0] >= u'0' && text[0] <= u'9');
}

} // namespace vidmora
