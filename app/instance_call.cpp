// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instance_call.h"

#include <QLocalServer>
#include <QLocalSocket>

namespace vidmora {

namespace {

constexpr int CallTimeoutMs = 2000;
// A call is a connection; one that sends this word before it closes asks for a recording.
constexpr char RecordWord[] = "record";

} // namespace

QString InstanceCallPath(const std::string& lockName, const std::string& lockFolder) {
    return QString::fromStdString(lockFolder + "/" + lockName + ".socket");
}

TInstanceCalls::TInstanceCalls(const QString& path, std::function<void(TInstanceRequest)> onCall,
                               QObject* parent)
    : QObject(parent), FServer(new QLocalServer(this)), FOnCall(std::move(onCall)) {
    QLocalServer::removeServer(path);
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(FServer, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* caller = FServer->nextPendingConnection()) {
            // The call is whole when the caller closes; what it sent says what it asks.
            const auto answer = [this, caller] {
                const bool record = caller->readAll() == RecordWord;
                caller->deleteLater();
                FOnCall(record ? TInstanceRequest::Record : TInstanceRequest::Show);
            };
            if (caller->state() == QLocalSocket::UnconnectedState)
                answer();
            else
                connect(caller, &QLocalSocket::disconnected, this, answer);
        }
    });
    FServer->listen(path);
}

bool TInstanceCalls::Listening() const {
    return FServer->isListening();
}

bool CallRunningInstance(const QString& path, TInstanceRequest request) {
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(CallTimeoutMs)) return false;
    if (request == TInstanceRequest::Record) {
        socket.write(RecordWord);
        socket.waitForBytesWritten(CallTimeoutMs);
    }
    socket.disconnectFromServer();
    return true;
}

} // namespace vidmora
