// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/up_down.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>

namespace vidmora {

// Steps the number in a line edit with two auto-repeating arrow buttons. Each click goes through
// Step, which reads the box's text anew, so a number typed in between is where the next step
// starts.
TUpDown::TUpDown(QLineEdit* box, int min, int max, QWidget* parent) : QWidget(parent), FBox(box) {
    SetRange(min, max);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const auto& [arrow, delta] : {std::pair{Qt::UpArrow, 1}, std::pair{Qt::DownArrow, -1}}) {
        auto* button = new QToolButton(this);
        button->setArrowType(arrow);
        button->setAutoRepeat(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        connect(button, &QToolButton::clicked, this, [this, delta = delta] { Step(delta); });
        layout->addWidget(button);
    }
}

void TUpDown::SetRange(int min, int max) {
    FMin = static_cast<std::int16_t>(min);
    FMax = static_cast<std::int16_t>(max);
}

void TUpDown::Step(int delta) {
    bool number = false;
    const int value = FBox->text().toInt(&number);
    // Text that is no number counts as Min, so the up arrow then gives Min + 1. The inner max
    // keeps clamp's bounds in order: a range of 0..40000 stores Max as -25536, and each step then
    // gives 0.
    const int next = std::clamp((number ? value : FMin) + delta, FMin, std::max(FMin, FMax));
    FBox->setText(QString::number(next));
}

} // namespace vidmora
