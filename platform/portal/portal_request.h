// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <atomic>

namespace vidmora {

// The portal's answer to a request: its response code and results.
struct TPortalAnswer {
    // The portal's codes, and one of ours for a portal that did not answer.
    enum TCode { Granted = 0, Cancelled = 1, Failed = 2, NoAnswer = -1 };
    int Code = NoAnswer;
    QVariantMap Results;
};

// Calls Method of org.freedesktop.portal.ScreenCast with Arguments and then Options (which get
// a handle token), and waits for the Response signal of the request it names. The caller's
// thread runs its own event loop meanwhile; the portal may take as long as the user does.
TPortalAnswer PortalRequest(const QString& method, const QVariantList& arguments,
                            QVariantMap options);

// Takes the Response signal of one request.
class TResponseReceiver : public QObject {
    Q_OBJECT
public:
    TPortalAnswer Answer;
signals:
    void Answered();
public slots:
    void Response(uint code, const QVariantMap& results);
};

// Notes that the desktop ended a session: its Closed signal, or the portal leaving the bus.
// Lives on the application's thread, whose event loop takes the signals.
class TSessionWatch : public QObject {
    Q_OBJECT
public:
    std::atomic<bool> Closed{false};
public slots:
    void SessionClosed(const QVariantMap& details);
    void NameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);
};

} // namespace vidmora
