// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/message_boxes.h"

#include <QMessageBox>

namespace vidmora {

namespace {

// Puts up the application's message boxes. The public functions choose icon, caption and buttons
// and pass them to Show, which runs the box modally, so a call returns only once the box is
// closed. The caption shared by the plain boxes lives in Title().
QMessageBox::StandardButton Show(QWidget* owner, QMessageBox::Icon icon, const QString& caption,
                                 const QString& text, QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, caption, text, buttons, owner);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

// Kept apart from the application name, which names the program's data folders.
QString& Title() {
    static QString title = QStringLiteral("Vidmora");
    return title;
}

} // namespace

QString ApplicationTitle() {
    return Title();
}

void SetApplicationTitle(const QString& title) {
    // Title returns a reference, so this replaces the one string that later boxes read; a box
    // already open keeps its caption.
    Title() = title;
}

void ShowMessage(QWidget* owner, const QString& text) {
    Show(owner, QMessageBox::NoIcon, ApplicationTitle(), text, QMessageBox::Ok);
}

bool AskUser(QWidget* owner, const TUserQuestion& question) {
    const QString text = QString::fromStdString(question.Text);
    if (question.Kind == TUserQuestion::Notice) {
        Show(owner, QMessageBox::Critical, QStringLiteral("Notice"), text, QMessageBox::Ok);
        return true;
    }
    // Esc or closing the box counts as No, the only button here with a rejecting role, so the
    // result is false.
    return Show(owner, QMessageBox::Warning, QStringLiteral("Notice"), text,
                QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool AskYesNo(QWidget* owner, const QString& text) {
    return Show(owner, QMessageBox::Question, ApplicationTitle(), text,
                QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void ShowError(QWidget* owner, const QString& text) {
    Show(owner, QMessageBox::NoIcon, QStringLiteral("Error"), text, QMessageBox::Ok);
}

} // namespace vidmora
