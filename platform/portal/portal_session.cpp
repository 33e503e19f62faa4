// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/portal/portal_session.h"

#include "platform/portal/portal_request.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <fcntl.h>
#include <unistd.h>

namespace vidmora {

namespace {

// Talks to the desktop's portal over the session bus until it grants a screen cast, then hands
// back the streams and a PipeWire descriptor. Start runs the requests in a fixed order, because
// the later ones name the session that CreateSession returned. The session path is the state the
// methods share: Start sets it, WatchSession listens on it, and Close uses it to stop listening
// and to end the session before clearing it. A watch object living in the application's thread
// takes the signals that the session ended, and Closed reads its flag. A refused step returns a
// cast with only Problem set.
const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString ScreenCastInterface = QStringLiteral("org.freedesktop.portal.ScreenCast");

// SelectSources' cursor modes.
constexpr std::uint32_t CursorHidden = 1;
constexpr std::uint32_t CursorEmbedded = 2;
constexpr std::uint32_t CursorMetadata = 4;
// The choice is kept while the program runs (and comes back through the restore token).
constexpr std::uint32_t PersistWhileRunning = 1;
// Kept until the user takes it back: the token brings the choice back in later runs.
constexpr std::uint32_t PersistUntilRevoked = 2;

// Gives 0 when the call fails, so callers read 0 as "not there": Start takes version 0 for a
// missing screen cast interface, and cursor modes 0 for no choice of cursor. The value comes
// wrapped in a D-Bus variant, hence the two steps to unwrap it.
std::uint32_t ScreenCastProperty(const QString& name) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        PortalService, PortalPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get.setArguments({ScreenCastInterface, name});
    const QDBusReply<QDBusVariant> reply = QDBusConnection::sessionBus().call(get);
    return reply.isValid() ? reply.value().variant().toUInt() : 0;
}

// A stream's "position" or "size": a structure of two integers.
TRect ReadPair(const QVariant& value, bool size, TRect rect) {
    // A property the portal left out arrives as an invalid variant and leaves the rectangle as it
    // was.
    if (!value.canConvert<QDBusArgument>()) return rect;
    // Const matters here: QDBusArgument's const overloads of beginStructure and beginArray read,
    // the others start writing.
    const QDBusArgument argument = value.value<QDBusArgument>();
    int first = 0, second = 0;
    argument.beginStructure();
    argument >> first >> second;
    argument.endStructure();
    // One half of the rectangle changes per call, so two calls add up: position (1920, 0) sets
    // Left and Top, then size (2560, 1440) sets Width and Height and keeps them.
    if (size) {
        rect.Width = first;
        rect.Height = second;
    } else {
        rect.Left = first;
        rect.Top = second;
    }
    return rect;
}

// Reads an array of structures, each a node number and a map of properties. A value of another
// type gives an empty list, which Start reports as a failure.
std::vector<TCastStream> ReadStreams(const QVariant& value) {
    std::vector<TCastStream> streams;
    if (!value.canConvert<QDBusArgument>()) return streams;
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        TCastStream stream;
        QVariantMap properties;
        argument.beginStructure();
        argument >> stream.Node >> properties;
        argument.endStructure();
        stream.Area = ReadPair(properties.value(QStringLiteral("position")), false, stream.Area);
        stream.Area = ReadPair(properties.value(QStringLiteral("size")), true, stream.Area);
        // Without a source_type the number is 0, and the stream counts as a monitor.
        stream.Window = properties.value(QStringLiteral("source_type")).toUInt() == CastWindows;
        streams.push_back(stream);
    }
    argument.endArray();
    return streams;
}

TScreenCast Failed(const std::string& problem) {
    TScreenCast cast;
    cast.Problem = problem;
    return cast;
}

// The text for a request the portal did not grant.
std::string RequestProblem(const TPortalAnswer& answer) {
    if (answer.Code == TPortalAnswer::Cancelled) return ScreenCastRefused;
    if (answer.Code == TPortalAnswer::NoAnswer)
        return "The desktop did not answer the request to record the screen.";
    return "The desktop could not start recording the screen.";
}

} // namespace

TPortalSession::~TPortalSession() {
    Close();
}

std::uint32_t TPortalSession::AvailableSources() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The order of the tests matters: the bus interface is of use only on a connected bus.
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(PortalService)) return 0;
    return ScreenCastProperty(QStringLiteral("AvailableSourceTypes"));
}

TScreenCast TPortalSession::Start(bool withCursor, const QString& restoreToken,
                                  std::uint32_t sources) {
    // Ends an earlier session first, so that WatchSession does not overwrite a watch still in use.
    Close();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(PortalService))
        return Failed("The desktop offers no screen recording (no screen cast portal).");
    // The portal service may run without the screen cast interface, which the check above cannot
    // tell.
    const std::uint32_t version = ScreenCastProperty(QStringLiteral("version"));
    if (version == 0)
        return Failed("The desktop offers no screen recording (no screen cast portal).");

    TPortalAnswer answer = PortalRequest(
        QStringLiteral("CreateSession"), {},
        {{QStringLiteral("session_handle_token"), QStringLiteral("vidmora%1").arg(getpid())}});
    if (answer.Code != TPortalAnswer::Granted) return Failed(RequestProblem(answer));
    // The handle comes as a string, while the later requests take an object path. From here on a
    // failed return leaves the session open until the next Start, Close or the destructor ends it.
    FSessionPath = answer.Results.value(QStringLiteral("session_handle")).toString();
    const QDBusObjectPath session(FSessionPath);
    // Watching starts before the user is asked, so an end of the session during the question is
    // noticed too.
    WatchSession();

    // Bits both sides know: sources 3 (monitors and windows) with a portal offering 1 gives 1;
    // sources 2 with the same portal gives 0 and falls back to monitors.
    std::uint32_t types = sources & ScreenCastProperty(QStringLiteral("AvailableSourceTypes"));
    if (types == 0) types = CastMonitors;
    // The values stay std::uint32_t inside the variants, because the portal expects unsigned
    // integers and D-Bus does not convert an int.
    QVariantMap options{{QStringLiteral("types"), QVariant::fromValue(types)},
                        {QStringLiteral("multiple"), false}};
    const std::uint32_t cursorModes = ScreenCastProperty(QStringLiteral("AvailableCursorModes"));
    // With modes 7 the result is 4 whatever withCursor says; with modes 3 it is 2 or 1, as
    // withCursor asks.
    const std::uint32_t cursorMode = (cursorModes & CursorMetadata) ? CursorMetadata
                                     : withCursor                   ? CursorEmbedded
                                                                    : CursorHidden;
    // A mode the portal does not offer must not be sent, as the portal may end the session over
    // it. Without the option it uses its own default.
    if (cursorModes & cursorMode)
        options.insert(QStringLiteral("cursor_mode"), QVariant::fromValue(cursorMode));
    // Both options came with version 4 of the interface.
    if (version >= 4) {
        options.insert(QStringLiteral("persist_mode"),
                       QVariant::fromValue(FRemember ? PersistUntilRevoked : PersistWhileRunning));
        if (!restoreToken.isEmpty()) options.insert(QStringLiteral("restore_token"), restoreToken);
    }
    answer =
        PortalRequest(QStringLiteral("SelectSources"), {QVariant::fromValue(session)}, options);
    if (answer.Code != TPortalAnswer::Granted) return Failed(RequestProblem(answer));

    answer = PortalRequest(QStringLiteral("Start"), {QVariant::fromValue(session), QString()}, {});
    if (answer.Code != TPortalAnswer::Granted) return Failed(RequestProblem(answer));
    // Replaced only once Start is granted: a refused attempt leaves the token of the cast before.
    FRestoreToken = answer.Results.value(QStringLiteral("restore_token")).toString();
    TScreenCast cast;
    cast.CursorMetadata = cursorMode == CursorMetadata;
    cast.Streams = ReadStreams(answer.Results.value(QStringLiteral("streams")));
    if (cast.Streams.empty()) return Failed("The desktop chose no screen to record.");

    // This method answers in its direct reply, not through a Response signal, so it is a plain
    // call and not a PortalRequest.
    QDBusMessage open = QDBusMessage::createMethodCall(
        PortalService, PortalPath, ScreenCastInterface, QStringLiteral("OpenPipeWireRemote"));
    open.setArguments({QVariant::fromValue(session), QVariantMap{}});
    const QDBusReply<QDBusUnixFileDescriptor> remote = bus.call(open);
    if (!remote.isValid() || !remote.value().isValid())
        return Failed("The desktop gave no connection to the screen's pictures.");
    // The reply's descriptor closes with it; the caller gets a copy of its own.
    cast.PipeWireFd = fcntl(remote.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0);
    return cast;
}

void TPortalSession::WatchSession() {
    // Has no parent, since Qt does not move an object with a parent to another thread.
    FWatch = new TSessionWatch;
    // The signals come through the event loop of the application's thread, which runs while
    // the recording thread records.
    if (QCoreApplication::instance()) FWatch->moveToThread(QCoreApplication::instance()->thread());
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The session's own end, such as the user stopping the share.
    bus.connect(PortalService, FSessionPath, QStringLiteral("org.freedesktop.portal.Session"),
                QStringLiteral("Closed"), FWatch, SLOT(SessionClosed(QVariantMap)));
    // Tells when the portal process goes away, in which case no Closed signal may come. The match
    // on the first argument keeps out the owner changes of other names.
    bus.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"),
                {PortalService}, QString(), FWatch,
                SLOT(NameOwnerChanged(QString, QString, QString)));
}

bool TPortalSession::Closed() const {
    // False before a session and after Close, since there is no watch then.
    return FWatch && FWatch->Closed;
}

// May be called repeatedly: a second call finds neither watch nor path. The restore token survives
// it, so it can still be read afterwards.
void TPortalSession::Close() {
    if (FWatch) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        // Needs the same path as the connect in WatchSession, which is why the path is cleared
        // last.
        bus.disconnect(PortalService, FSessionPath,
                       QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Closed"),
                       FWatch, SLOT(SessionClosed(QVariantMap)));
        bus.disconnect(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"),
            {PortalService}, QString(), FWatch, SLOT(NameOwnerChanged(QString, QString, QString)));
        // The watch lives in the application's thread, which may be delivering a signal to it, so
        // that thread deletes it. Without an application no event loop would carry out
        // deleteLater.
        if (QCoreApplication::instance())
            FWatch->deleteLater();
        else
            delete FWatch;
        FWatch = nullptr;
    }
    if (FSessionPath.isEmpty()) return;
    // Without the application the bus connection is gone, and the portal ends the session
    // with it.
    if (QCoreApplication::instance()) {
        // Sent without waiting for a reply, so closing does not block on the portal.
        QDBusConnection::sessionBus().send(QDBusMessage::createMethodCall(
            PortalService, FSessionPath, QStringLiteral("org.freedesktop.portal.Session"),
            QStringLiteral("Close")));
    }
    FSessionPath.clear();
}

} // namespace vidmora
