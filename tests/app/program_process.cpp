// SPDX-License-Identifier: GPL-3.0-or-later
#include "program_process.h"

#include "test_window.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
// Last: Xlib's macros clash with the names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// Drives copies of the program from outside, finding and closing their windows through the X
// server alone. WindowsOf is the single lookup; both WaitForWindow forms repeat it through
// WaitFor, the polling loop that TFocusWatch::Focused also uses. The window helpers open a display
// connection per call, while TFocusWatch holds one for its lifetime because the selected events
// arrive on it. TProgramTest owns the processes it starts, and HiddenMainWindow joins both halves
// by taking a process to its windows and closing them in order.
std::vector<TXWindow> WindowsOf(qint64 pid, const std::string& title, bool transient) {
    std::vector<TXWindow> found;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return found;
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    // Only direct children of the root are looked at, which is enough while no window manager puts
    // the windows into frames of its own.
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    for (unsigned i = 0; i < count; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type,
                               &format, &items, &after, &data) == Success &&
            data) {
            // Xlib hands over 32-bit property items as longs, so the value is read as unsigned
            // long even where that has 64 bits. A property of another type gives zero items, and
            // the count is tested before the data is read.
            const bool ours = items == 1 && *reinterpret_cast<unsigned long*>(data) ==
                                                static_cast<unsigned long>(pid);
            XFree(data);
            XWindowAttributes attributes;
            char* name = nullptr;
            Window owner = 0;
            if (ours && XGetWindowAttributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable && XFetchName(display, children[i], &name) &&
                name) {
                const bool isTransient = XGetTransientForHint(display, children[i], &owner);
                if (name == title && isTransient == transient) found.push_back(children[i]);
                XFree(name);
            }
        }
    }
    if (children) XFree(children);
    XCloseDisplay(display);
    return found;
}

std::optional<TXWindow> WaitForWindow(qint64 pid, const std::string& title, bool transient,
                                      int timeoutMs) {
    std::optional<TXWindow> window;
    WaitFor(
        [&] {
            const std::vector<TXWindow> found = WindowsOf(pid, title, transient);
            // XQueryTree lists children from the bottom of the stack up, so of several matches the
            // lowest is taken.
            if (!found.empty()) window = found.front();
            return window.has_value();
        },
        timeoutMs);
    return window;
}

std::optional<TXWindow> WaitForWindow(qint64 pid, const std::string& title, int timeoutMs) {
    std::optional<TXWindow> window;
    WaitFor(
        [&] {
            // Both kinds are looked up in each round and the later result overwrites the earlier:
            // when both show, the transient window is returned.
            for (const bool transient : {false, true})
                if (const std::vector<TXWindow> found = WindowsOf(pid, title, transient);
                    !found.empty())
                    window = found.front();
            return window.has_value();
        },
        timeoutMs);
    return window;
}

void CloseWindow(TXWindow window) {
    Display* display = XOpenDisplay(nullptr);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server sends the event to the client that created the window.
    XSendEvent(display, window, False, NoEventMask, &event);
    XCloseDisplay(display);
}

bool Viewable(TXWindow window) {
    Display* display = XOpenDisplay(nullptr);
    XWindowAttributes attributes;
    const bool viewable = display && XGetWindowAttributes(display, window, &attributes) &&
                          attributes.map_state == IsViewable;
    if (display) XCloseDisplay(display);
    return viewable;
}

// The condition is tested before the clock, so it runs at least once even with a timeout of 0.
// With 120 and a quick condition, the tests come at about 0, 50, 100 and 150 ms, and the last
// failure returns false. The calling thread sleeps in between and serves no Qt events.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs) return false;
        QThread::msleep(50);
    }
    return true;
}

TFocusWatch::TFocusWatch(TXWindow window) : FDisplay(XOpenDisplay(nullptr)), FWindow(window) {
    XSelectInput(static_cast<Display*>(FDisplay), window, FocusChangeMask);
    // Waits until the server has handled the selection, so a focus change right after construction
    // is not missed.
    XSync(static_cast<Display*>(FDisplay), False);
}

TFocusWatch::~TFocusWatch() {
    XCloseDisplay(static_cast<Display*>(FDisplay));
}

bool TFocusWatch::Focused(int timeoutMs) {
    auto* display = static_cast<Display*>(FDisplay);
    return WaitFor(
        [&] {
            XEvent event;
            // Takes the matching event off the queue without blocking, so one focus change answers
            // true once; another call needs a further FocusIn.
            return XCheckTypedWindowEvent(display, FWindow, FocusIn, &event) == True;
        },
        timeoutMs);
}

void TProgramTest::SetUp() {
    REQUIRE_DISPLAY();
    ASSERT_TRUE(FHome.isValid());
}

void TProgramTest::TearDown() {
    for (auto& process : FProcesses) {
        process->kill();
        // The wait lets the process end before the fixture's temporary folders are removed.
        process->waitForFinished(5000);
    }
}

QProcess& TProgramTest::Start(const QString& path) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", FHome.path());
    // Replaces an inherited value, which would otherwise take precedence over the .config folder
    // below HOME.
    environment.insert("XDG_CONFIG_HOME", ConfigFolder());
    process->setProcessEnvironment(environment);
    process->start(path, {});
    EXPECT_TRUE(process->waitForStarted(5000));
    // The vector holds pointers, so references returned earlier stay valid when it grows.
    FProcesses.push_back(std::move(process));
    return *FProcesses.back();
}

QString TProgramTest::CopyAs(const QString& fileName) {
    const QString copy = FCopies.path() + "/" + fileName;
    // QFile::copy does not overwrite, so each name can be used once per test.
    EXPECT_TRUE(QFile::copy(VIDMORA_EXECUTABLE, copy));
    QFile::setPermissions(copy, QFile::permissions(VIDMORA_EXECUTABLE));
    return copy;
}

TXWindow TProgramTest::HiddenMainWindow(QProcess& process) {
    const std::optional<TXWindow> window =
        WaitForWindow(process.processId(), "Vidmora Screen", false);
    const std::optional<TXWindow> hint = WaitForWindow(process.processId(), "Vidmora Screen", true);
    EXPECT_TRUE(window && hint);
    // EXPECT_TRUE lets the function go on, so this return keeps the empty optionals from being
    // dereferenced below.
    if (!window || !hint) return 0;
    CloseWindow(*hint);
    EXPECT_TRUE(WaitFor([&] { return !Viewable(*hint); }));
    CloseWindow(*window);
    EXPECT_TRUE(WaitFor([&] { return !Viewable(*window); }));
    // The id is still of use after hiding: a second CloseWindow on it is how the settings tests
    // end the program.
    return *window;
}
