// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/display.h"

#include <X11/Xlib.h>
#include <atomic>
#include <mutex>

namespace vidmora {

namespace {

// Errors of any connection are counted per display here; Xlib's default handler would end
// the program, which no failed grab or query may do.
std::mutex errorLock;
std::atomic<unsigned long> errorCount{0};

int CountError(Display*, XErrorEvent*) {
    errorCount.fetch_add(1);
    return 0;
}

// Xlib's default handler of a broken connection ends the program; each connection's exit
// handler marks it lost instead.
int KeepRunning(Display*) {
    return 0;
}

void PrepareXlib() {
    static std::once_flag once;
    std::call_once(once, [] {
        XInitThreads();
        XSetErrorHandler(CountError);
        XSetIOErrorHandler(KeepRunning);
    });
}

} // namespace

TXConnection::TXConnection() {
    PrepareXlib();
    FDisplay = XOpenDisplay(nullptr);
    // Xlib's default ends the program when the connection breaks.
    if (FDisplay)
        XSetIOErrorExitHandler(
            FDisplay,
            [](Display*, void* connection) {
                static_cast<TXConnection*>(connection)->FLost = true;
            },
            this);
}

TXConnection::~TXConnection() {
    // Xlib keeps a lost display locked for the thread that met the loss: it is left alone.
    if (FDisplay && !FLost) XCloseDisplay(FDisplay);
}

unsigned long TXConnection::Root() const {
    return DefaultRootWindow(FDisplay);
}

bool TXConnection::SyncFailed() {
    if (FLost) return true;
    std::lock_guard guard(errorLock);
    const unsigned long before = errorCount.load();
    XSync(FDisplay, False);
    return errorCount.load() != before || FLost;
}

TSharedXConnection SharedXConnection() {
    static std::mutex lock;
    std::unique_lock guard(lock);
    static TXConnection connection;
    return TSharedXConnection{std::move(guard), connection};
}

} // namespace vidmora
