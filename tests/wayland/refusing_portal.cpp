// A screen cast portal that refuses: it takes the name org.freedesktop.portal.Desktop on the
// session bus in $DBUS_SESSION_BUS_ADDRESS, opens sessions and takes the sources as a desktop
// does, and answers Start as a user who says no does (response 1, cancelled). Each call's
// method name goes to the standard output, one a line.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <cstdio>

namespace {

const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

class TRefusingPortal : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        QDBusConnection bus(connection);
        std::printf("%s\n", qPrintable(message.member()));
        std::fflush(stdout);
        if (message.interface() == QStringLiteral("org.freedesktop.DBus.Properties")) {
            const QString name = message.arguments().value(1).toString();
            const uint value = name == QStringLiteral("version")                ? 4
                               : name == QStringLiteral("AvailableCursorModes") ? 3
                                                                                : 1;
            bus.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
            return true;
        }
        const QVariantList arguments = message.arguments();
        // The options come as the bus gave them, still to be read.
        const QVariantMap options =
            arguments.isEmpty() ? QVariantMap() : qdbus_cast<QVariantMap>(arguments.last());
        const QString sender = message.service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString request = PortalPath + QStringLiteral("/request/") + sender +
                                QLatin1Char('/') +
                                options.value(QStringLiteral("handle_token")).toString();
        bus.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        uint code = 0;
        QVariantMap results;
        if (message.member() == QStringLiteral("CreateSession"))
            results.insert(QStringLiteral("session_handle"),
                           PortalPath + QStringLiteral("/session/") + sender + QLatin1Char('/') +
                               options.value(QStringLiteral("session_handle_token")).toString());
        else if (message.member() == QStringLiteral("Start"))
            code = 1;
        QDBusMessage response = QDBusMessage::createTargetedSignal(
            message.service(), request, QStringLiteral("org.freedesktop.portal.Request"),
            QStringLiteral("Response"));
        response << code << results;
        bus.send(response);
        return true;
    }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    TRefusingPortal portal;
    if (!bus.registerVirtualObject(PortalPath, &portal) ||
        !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fprintf(stderr, "refusing_portal: cannot serve on the session bus\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return application.exec();
}
