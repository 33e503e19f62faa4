// One running copy of the program at a time: the lock and the program itself, started as
// separate processes on the test display.
#include "platform/core/instance_lock.h"
#include "platform/x11/display.h"
#include "test_window.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <signal.h>
// Last: Xlib's macros clash with the names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

using namespace vidmora;

namespace {

// The top-level windows of process Pid, by their titles.
std::vector<std::pair<Window, std::string>> WindowsOf(qint64 pid) {
    std::vector<std::pair<Window, std::string>> found;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return found;
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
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
            const bool ours = items == 1 && *reinterpret_cast<unsigned long*>(data) ==
                                                static_cast<unsigned long>(pid);
            XFree(data);
            XWindowAttributes attributes;
            char* name = nullptr;
            if (ours && XGetWindowAttributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable && XFetchName(display, children[i], &name) &&
                name) {
                found.emplace_back(children[i], name);
                XFree(name);
            }
        }
    }
    if (children) XFree(children);
    XCloseDisplay(display);
    return found;
}

// Waits until process Pid shows a window with the title.
std::optional<Window> WaitForWindow(qint64 pid, const std::string& title, int timeoutMs = 15000) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        for (const auto& [window, name] : WindowsOf(pid))
            if (name == title) return window;
        QThread::msleep(50);
    }
    return std::nullopt;
}

// Closes a window as a window manager does (WM_DELETE_WINDOW).
void CloseWindow(Window window) {
    Display* display = XOpenDisplay(nullptr);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XCloseDisplay(display);
}

class SingleInstance : public testing::Test {
protected:
    void SetUp() override {
        REQUIRE_DISPLAY();
        ASSERT_TRUE(FHome.isValid());
    }
    void TearDown() override {
        for (auto& process : FProcesses) {
            process->kill();
            process->waitForFinished(5000);
        }
    }

    // Starts a copy of the program (the built one when Path is empty).
    QProcess& Start(const QString& path = VIDMORA_EXECUTABLE) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", FHome.path());
        process->setProcessEnvironment(environment);
        process->start(path, {});
        EXPECT_TRUE(process->waitForStarted(5000));
        FProcesses.push_back(std::move(process));
        return *FProcesses.back();
    }

    // A copy of the program under another folder and file name.
    QString CopyAs(const QString& fileName) {
        const QString copy = FCopies.path() + "/" + fileName;
        EXPECT_TRUE(QFile::copy(VIDMORA_EXECUTABLE, copy));
        QFile::setPermissions(copy, QFile::permissions(VIDMORA_EXECUTABLE));
        return copy;
    }

    // The process shows "Vidmora Screen": it runs as the only instance.
    static void ExpectRunning(QProcess& process) {
        EXPECT_TRUE(WaitForWindow(process.processId(), "Vidmora Screen").has_value());
        EXPECT_EQ(process.state(), QProcess::Running);
    }

    // The process shows the refusal under the title "Vidmora" and ends once it is closed.
    static void ExpectRefused(QProcess& process) {
        const std::optional<Window> box = WaitForWindow(process.processId(), "Vidmora");
        ASSERT_TRUE(box.has_value());
        EXPECT_EQ(process.state(), QProcess::Running) << "the message waits for the user";
        CloseWindow(*box);
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitCode(), 0);
        EXPECT_TRUE(process.readAllStandardError().contains("This program already run in memory."));
    }

    QTemporaryDir FHome;
    QTemporaryDir FCopies;
    std::vector<std::unique_ptr<QProcess>> FProcesses;
};

} // namespace

TEST(InstanceLock, NameIsTheUpperCasedFileName) {
    const std::pair<std::string, std::string> cases[] = {
        {"/usr/bin/vidmora", "VIDMORA"},
        {"/opt/Vidmora/Vidmora.exe", "VIDMORA.EXE"},
        {"relative/vidMora-2_b", "VIDMORA-2_B"},
        {"/home/anna/bin/vidmoraé", "VIDMORAé"},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(InstanceLockName(path), name) << path;
}

TEST(InstanceLock, HeldUntilItsOwnerLetsGo) {
    QTemporaryDir folder;
    auto first = std::make_unique<TInstanceLock>("VIDMORA", folder.path().toStdString());
    EXPECT_TRUE(first->Acquired());
    EXPECT_FALSE(TInstanceLock("VIDMORA", folder.path().toStdString()).Acquired());
    EXPECT_TRUE(TInstanceLock("VIDMORA-COPY", folder.path().toStdString()).Acquired());
    first.reset();
    EXPECT_TRUE(TInstanceLock("VIDMORA", folder.path().toStdString()).Acquired());
    // Where no lock file can be made, the program runs.
    EXPECT_TRUE(TInstanceLock("VIDMORA", "/nonexistent/folder").Acquired());
}

TEST_F(SingleInstance, SecondStartIsRefusedAndTheFirstGoesOn) {
    QProcess& first = Start();
    ExpectRunning(first);
    QProcess& second = Start();
    ExpectRefused(second);
    // The same file name in another folder, in other letters' case, is the same program.
    QProcess& copy = Start(CopyAs("VidMora"));
    ExpectRefused(copy);
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(SingleInstance, CopyUnderAnotherNameRuns) {
    QProcess& first = Start();
    ExpectRunning(first);
    QProcess& other = Start(CopyAs("vidmora-copy"));
    ExpectRunning(other);
}

TEST_F(SingleInstance, NewStartAfterTheFirstEnded) {
    QProcess& first = Start();
    ExpectRunning(first);
    ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
    ASSERT_TRUE(first.waitForFinished(5000));
    QProcess& next = Start();
    ExpectRunning(next);
}
