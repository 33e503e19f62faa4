// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The program vidmora started as a process of its own on the test display, and its windows
// as the X server sees them (there is no window manager).
using TXWindow = unsigned long;

// The viewable top-level windows of process Pid with the title; Transient picks the boxes
// and dialogs that belong to another window, or the windows that belong to none.
std::vector<TXWindow> WindowsOf(qint64 pid, const std::string& title, bool transient);

// Waits until process Pid shows a window with the title (of either kind).
std::optional<TXWindow> WaitForWindow(qint64 pid, const std::string& title, int timeoutMs = 15000);
// Waits until process Pid shows a window of the kind with the title.
std::optional<TXWindow> WaitForWindow(qint64 pid, const std::string& title, bool transient,
                                      int timeoutMs = 15000);

// Closes a window as a window manager does (WM_DELETE_WINDOW).
void CloseWindow(TXWindow window);

bool Viewable(TXWindow window);

// Waits until Condition holds; false after TimeoutMs.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 15000);

// Notes when a window gets the input focus, from its construction on.
class TFocusWatch {
public:
    explicit TFocusWatch(TXWindow window);
    ~TFocusWatch();
    // Whether the window got the focus since the watch began, waiting up to TimeoutMs.
    bool Focused(int timeoutMs = 15000);

private:
    void* FDisplay;
    TXWindow FWindow;
};

// Starts copies of the program with a private home and configuration folder; kills
// whatever still runs at the end.
class TProgramTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts a copy of the program (the built one when Path is empty).
    QProcess& Start(const QString& path = VIDMORA_EXECUTABLE);
    // A copy of the program under another folder and file name.
    QString CopyAs(const QString& fileName);
    // The main window of a running copy, hidden into the tray as closing it does, after the
    // start-up hint (a box of the same title a second after the start) was answered; 0 when
    // they do not show.
    static TXWindow HiddenMainWindow(QProcess& process);
    // $XDG_CONFIG_HOME of the copies started.
    QString ConfigFolder() const { return FHome.path() + "/.config"; }

    QTemporaryDir FHome;
    QTemporaryDir FCopies;
    std::vector<std::unique_ptr<QProcess>> FProcesses;
};
