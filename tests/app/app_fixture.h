// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/main_window.h"

#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

// Answers every modal message box as soon as it shows, and keeps what each said.
class TMessageBoxAnswerer {
public:
    struct TShown {
        QString Caption;
        QString Text;
    };
    TMessageBoxAnswerer();
    std::vector<TShown> Shown() const { return FShown; }
    // The texts of the boxes shown so far.
    QStringList Texts() const;
    // The button pressed on a question (Yes unless set); notices get OK.
    QMessageBox::StandardButton Answer = QMessageBox::Yes;
    // Runs with each box once, when it is first seen.
    std::function<void(QMessageBox&)> OnShown;
    // A box is answered once this holds (at once when unset), looked at every poll: the box
    // stays open meanwhile without the test waiting inside the poll, which may run within
    // any event the window serves.
    std::function<bool()> AnswerWhen;

private:
    void Poll();
    QTimer FTimer;
    std::vector<TShown> FShown;
    QPointer<QMessageBox> FSeen; // the box shown last, told to OnShown
};

// A main window as the program starts it, with its deferred initialisation done, the
// start-up hint held back and the home folder (with the videos folder) and the stored
// settings in a private place.
class TMainWindowFixture {
public:
    TMainWindowFixture();
    ~TMainWindowFixture();
    vidmora::TfrmMain& Form() { return *FForm; }
    QString Home() const { return FHome.path(); }
    // Where the stored settings are kept.
    QString ConfigFolder() const { return FHome.path() + "/.config"; }
    // A new window in place of this one, which loads the stored settings as the program's
    // next start does; nothing is stored on the way.
    void Restart();

private:
    void StartWindow(bool loadSettings);

    QTemporaryDir FHome;
    QByteArray FOldHome;
    QByteArray FOldConfig;
    std::unique_ptr<vidmora::TfrmMain> FForm;
};

// Serves Qt's events until Condition holds; false after TimeoutMs.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 15000);

// A screenshot of the whole display into the tests' build folder, as it was taken (a failure
// of the screenshot fails the test).
QImage TakeScreenshot(const QString& name);
