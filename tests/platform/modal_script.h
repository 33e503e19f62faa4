// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QTimer>
#include <QWindow>
#include <functional>

// Runs Script from the event loop once the window that Find returns is on the screen: a
// modal window's loop serves it, so the script can drive the window while exec() runs.
inline void RunWhenShown(std::function<QDialog*()> find, std::function<void(QDialog&)> script) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout,
                     [poll, find = std::move(find), script = std::move(script)] {
                         QDialog* window = find();
                         if (!window || !window->isVisible() || !window->windowHandle() ||
                             !window->windowHandle()->isExposed())
                             return;
                         poll->stop();
                         poll->deleteLater();
                         script(*window);
                     });
    poll->start(10);
}
