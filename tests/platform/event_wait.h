// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QThread>
#include <functional>

// Serves Qt's events until Ready holds; false after a generous deadline.
inline bool WaitFor(const std::function<bool()>& ready, int timeoutMs = 20000) {
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        QCoreApplication::processEvents();
        if (ready()) return true;
        QThread::msleep(10);
    }
    return ready();
}
