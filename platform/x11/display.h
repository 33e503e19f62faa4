// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <mutex>

typedef struct _XDisplay Display;

namespace vidmora {

// A connection to the X server (the one in $DISPLAY). A thread that talks to the server a
// lot, such as a recording thread, opens one of its own. When the server goes away (it
// ended, the session closed) the connection is lost instead of ending the program: it is no
// longer valid and its requests fail.
class TXConnection {
public:
    TXConnection();
    ~TXConnection();
    TXConnection(const TXConnection&) = delete;
    TXConnection& operator=(const TXConnection&) = delete;

    bool Valid() const { return FDisplay != nullptr && !FLost; }
    bool Lost() const { return FLost; }
    Display* Get() const { return FDisplay; }
    unsigned long Root() const;

    // Runs the server's queue up to now and tells whether any request failed since the
    // last call (the failed requests are ignored instead of ending the program).
    bool SyncFailed();

private:
    Display* FDisplay = nullptr;
    std::atomic<bool> FLost{false};
};

// The process's shared connection for short queries from any thread; hold the lock
// while using it. Its connection is not valid when there is no X server.
struct TSharedXConnection {
    std::unique_lock<std::mutex> Lock;
    TXConnection& Connection;
};
TSharedXConnection SharedXConnection();

} // namespace vidmora
