/*
 * Lets a second start of the program signal the first over a local socket. No data is sent:
 * connecting is the message, and the listener drops the connection and runs its callback.
 */
#include "app/instance_call.h"

#include <QLocalServer>
#include <QLocalSocket>

namespace vidmora {

namespace {

constexpr int CallTimeoutMs = 2000;

} // namespace

QString InstanceCallPath(const std::string& lockName, const std::string& lockFolder) {
    return QString::fromStdString(lockFolder + "/" + lockName + ".socket");
}

TInstanceCalls::TInstanceCalls(const QString& path, std::function<void()> onCall, QObject* parent)
    : QObject(parent), FServer(new QLocalServer(this)), FOnCall(std::move(onCall)) {
    // A leftover socket file would make listen fail, so it has to go first.
    QLocalServer::removeServer(path);
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(FServer, &QLocalServer::newConnection, this, [this] {
        // One signal may stand for several waiting callers, so the queue is emptied.
        while (QLocalSocket* caller = FServer->nextPendingConnection()) {
            // A connection is the whole call.
            caller->disconnectFromServer();
            caller->deleteLater();
            FOnCall();
        }
    });
    // A failure here is not reported; callers learn of it through Listening.
    FServer->listen(path);
}

bool TInstanceCalls::Listening() const {
    return FServer->isListening();
}

bool CallRunningInstance(const QString& path) {
    QLocalSocket socket;
    socket.connectToServer(path);
    return socket.waitForConnected(CallTimeoutMs);
}

} // namespace vidmora
