// SPDX-License-Identifier: GPL-3.0-or-later
// The socket through which a second start of the program calls the running one.
#include "app/instance_call.h"
#include "app_fixture.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using namespace vidmora;

namespace {

// A socket file as a killed program leaves it: bound, and nobody listening.
void LeaveStaleSocket(const QString& path) {
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The copy is cut to the field's size and always ends in a zero. A path too long for it would
    // be bound under a shorter name, and the caller's check that the file exists would fail.
    qstrncpy(address.sun_path, path.toUtf8().constData(), sizeof(address.sun_path));
    // Closing a bound Unix socket does not remove its file, so the path stays behind. As listen
    // was never called, connecting to it is refused.
    ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(socket);
}

} // namespace

TEST(InstanceCall, PathIsBesideTheLock) {
    EXPECT_EQ(InstanceCallPath("VIDMORA", "/run/user/1000"), "/run/user/1000/VIDMORA.socket");
    EXPECT_EQ(InstanceCallPath("VIDMORA-COPY", "/tmp/vidmora-locks-1001"),
              "/tmp/vidmora-locks-1001/VIDMORA-COPY.socket");
}

TEST(InstanceCall, ReachesTheListenerAlsoWhereAKilledOneLeftItsSocket) {
    QTemporaryDir folder;
    const QString path = InstanceCallPath("VIDMORA", folder.path().toStdString());
    // Nobody answers in two different ways: here there is no file at all, further down there is a
    // file without a listener. This call must therefore come before the stale socket is made.
    EXPECT_FALSE(CallRunningInstance(path)) << "nobody listens";
    LeaveStaleSocket(path);
    ASSERT_TRUE(QFileInfo(path).exists());
    EXPECT_FALSE(CallRunningInstance(path)) << "nobody listens";

    // The counter is declared before the listener and so outlives it, as the callback refers to
    // it.
    int calls = 0;
    // A plain bind to a path that exists fails with "address in use", so Listening can only be
    // true if the stale file was dealt with.
    TInstanceCalls listener(path, [&](TInstanceRequest) { ++calls; });
    ASSERT_TRUE(listener.Listening());
    // For this user only.
    EXPECT_EQ(QFileInfo(path).permissions() &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    // The second round shows that the listener goes on serving after its first call.
    for (int call = 1; call <= 2; ++call) {
        EXPECT_TRUE(CallRunningInstance(path));
        EXPECT_TRUE(WaitUntil([&] { return calls == call; })) << call;
    }
    // Another program's name is another socket.
    EXPECT_FALSE(
        CallRunningInstance(InstanceCallPath("VIDMORA-COPY", folder.path().toStdString())));
}

TEST(InstanceCall, SaysWhetherTheCallerAsksForARecording) {
    QTemporaryDir folder;
    const QString path = InstanceCallPath("VIDMORA", folder.path().toStdString());
    std::vector<TInstanceRequest> requests;
    TInstanceCalls listener(path, [&](TInstanceRequest request) { requests.push_back(request); });
    ASSERT_TRUE(listener.Listening());
    const std::vector<TInstanceRequest> sent{TInstanceRequest::Record, TInstanceRequest::Show,
                                             TInstanceRequest::Record};
    // Each request is sent only after the one before has arrived, so the order compared at the end
    // is the order of sending. With Record on both sides of Show, a listener that kept an earlier
    // value would fail.
    for (const TInstanceRequest request : sent) {
        const std::size_t before = requests.size();
        ASSERT_TRUE(CallRunningInstance(path, request));
        ASSERT_TRUE(WaitUntil([&] { return requests.size() == before + 1; }));
    }
    EXPECT_EQ(requests, sent);
}
