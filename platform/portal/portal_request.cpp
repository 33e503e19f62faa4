// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/portal/portal_request.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QEventLoop>
#include <QTimer>
#include <atomic>

namespace vidmora {

namespace {

// Long enough for a user to answer the desktop's question.
constexpr int AnswerWaitMs = 120000;

// Counts up from "vidmora1". The counter is atomic, so calls from several threads get different
// tokens and with them different request paths.
QString NextHandleToken() {
    static std::atomic<int> counter{0};
    return QStringLiteral("vidmora%1").arg(++counter);
}

} // namespace

// Fills Answer before the signal goes out: Answered ends the loop in PortalRequest, which then
// reads Answer.
void TResponseReceiver::Response(uint code, const QVariantMap& results) {
    Answer.Code = static_cast<int>(code);
    Answer.Results = results;
    emit Answered();
}

void TSessionWatch::SessionClosed(const QVariantMap&) {
    Closed = true;
}

// An empty new owner means that nobody holds the name any more; a change to another owner leaves
// Closed as it was. Nothing here sets Closed back to false.
void TSessionWatch::NameOwnerChanged(const QString&, const QString&, const QString& newOwner) {
    if (newOwner.isEmpty()) Closed = true;
}

TPortalAnswer PortalRequest(const QString& method, const QVariantList& arguments,
                            QVariantMap options) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString token = NextHandleToken();
    options.insert(QStringLiteral("handle_token"), token);
    // The request's object path is known before the call, so that its answer cannot come
    // before anyone listens for it.
    const QString sender = bus.baseService().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString requestPath =
        QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);

    TResponseReceiver receiver;
    QEventLoop loop;
    QObject::connect(&receiver, &TResponseReceiver::Answered, &loop, &QEventLoop::quit);
    bus.connect(QStringLiteral("org.freedesktop.portal.Desktop"), requestPath,
                QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"),
                &receiver, SLOT(Response(uint, QVariantMap)));

    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
                                       QStringLiteral("/org/freedesktop/portal/desktop"),
                                       QStringLiteral("org.freedesktop.portal.ScreenCast"), method);
    call.setArguments(QVariantList(arguments) << options);
    // Blocks until the method returns, which comes before the user's choice: that arrives with
    // Response.
    const QDBusMessage reply = bus.call(call);
    if (reply.type() == QDBusMessage::ReplyMessage) {
        // When the time runs out first, the loop ends with Code still NoAnswer and Results empty.
        QTimer::singleShot(AnswerWaitMs, &loop, &QEventLoop::quit);
        // A quit before exec has no effect, so with an answer already taken the loop would run
        // until the timer.
        if (receiver.Answer.Code == TPortalAnswer::NoAnswer) loop.exec();
    } else {
        // After an error reply no Response is waited for.
        receiver.Answer.Code = TPortalAnswer::Failed;
    }
    bus.disconnect(QStringLiteral("org.freedesktop.portal.Desktop"), requestPath,
                   QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"),
                   &receiver, SLOT(Response(uint, QVariantMap)));
    return receiver.Answer;
}

} // namespace vidmora
