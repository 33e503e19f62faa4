// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <string>

class QLocalServer;

namespace vidmora {

// The local socket through which a second start of the program reaches the running one:
// beside the instance lock of that name, in the user's own lock folder, so that users and
// differently named programs do not meet.
QString InstanceCallPath(const std::string& lockName, const std::string& lockFolder);

// What a second start asks of the running program: bring its window forward, or start a
// recording (the desktop entry's "Record the screen").
enum class TInstanceRequest { Show, Record };

// The running program's end of the socket: each call runs OnCall on this thread.
class TInstanceCalls : public QObject {
public:
    // Listens at Path. Only the holder of the instance lock may: it removes a socket that a
    // killed earlier holder left there.
    TInstanceCalls(const QString& path, std::function<void(TInstanceRequest)> onCall,
                   QObject* parent = nullptr);
    bool Listening() const;

private:
    QLocalServer* FServer;
    std::function<void(TInstanceRequest)> FOnCall;
};

// Calls the program that listens at Path with the request; false when none answers.
bool CallRunningInstance(const QString& path, TInstanceRequest request = TInstanceRequest::Show);

} // namespace vidmora
