// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/about_form.h"

#include <QApplication>
#include <QDate>
#include <QGridLayout>
#include <QLabel>
#include <QScreen>

namespace vidmora {

namespace {

// Builds a fixed-size frameless window on a three-column grid: an icon on either side of the
// title, then text rows across the full width. The labels let mouse presses through, so a press on
// one reaches the window's own handler, which hides it. Hiding keeps the object and its layout
// alive, so ShowCentred can bring the same window back.
constexpr int ShownHeight = 179;

QLabel* IconLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(QApplication::windowIcon().pixmap(32, 32));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

TAboutForm::TAboutForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("AboutForm"));
    // Without this attribute a QWidget subclass does not paint the border from its style sheet.
    // The sheet's selector matches the object name set above.
    setAttribute(Qt::WA_StyledBackground);
    setFixedSize(380, ShownHeight);
    setStyleSheet(QStringLiteral("#AboutForm { border: 2px outset palette(mid); }"));
    auto* layout = new QGridLayout(this);
    const auto text = [this](const QString& content, int pointSize = 0) {
        auto* label = new QLabel(content, this);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (pointSize > 0) {
            QFont font = label->font();
            font.setPointSize(pointSize);
            font.setBold(true);
            label->setFont(font);
        }
        return label;
    };
    layout->addWidget(IconLabel(this), 0, 0);
    layout->addWidget(text(QStringLiteral("Vidmora Screen"), 14), 0, 1);
    layout->addWidget(IconLabel(this), 0, 2);
    layout->addWidget(text(QStringLiteral("Version " VIDMORA_VERSION)), 1, 0, 1, 3);
    layout->addWidget(text(MakerLine(QDate::currentDate().year())), 2, 0, 1, 3);
    layout->addWidget(text(QStringLiteral("Licensed under the GPL, version 3 or later.")), 3, 0, 1,
                      3);
}

// Pads short years with zeros: 987 gives "0987", while 2031 stays as it is.
QString TAboutForm::MakerLine(int year) {
    return QStringLiteral("Copyright (c) xxxx the Vidmora Screen developers")
        .replace(QStringLiteral("xxxx"), QString::number(year).rightJustified(4, u'0'));
}

void TAboutForm::ShowCentred() {
    // Without a screen the window is shown where it stands. On a 1920 by 1080 screen at the origin
    // the centre is (959, 539), so the corner goes to (769, 450).
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->geometry().center() - QPoint(width() / 2, height() / 2));
    show();
    raise();
    activateWindow();
}

void TAboutForm::mousePressEvent(QMouseEvent*) {
    hide();
}

void TAboutForm::keyPressEvent(QKeyEvent*) {
    hide();
}

} // namespace vidmora
