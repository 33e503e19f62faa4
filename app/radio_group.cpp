// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/radio_group.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

namespace vidmora {

// Keeps the selected index and the radio buttons in step: a user's click and a call from code both
// end in SetItemIndex, which stores the index, checks the button and then runs OnClick. Each
// button's id is its item's position, so ids serve as indexes throughout.
TRadioGroup::TRadioGroup(const QString& title, const QStringList& items, QWidget* parent,
                         int columns)
    : QGroupBox(title, parent), FButtons(new QButtonGroup(this)) {
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setSpacing(0);
    // Rounded up: 5 items in 2 columns give 3 rows, so item 3 starts the second column.
    const int rows = (items.size() + columns - 1) / columns;
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        FButtons->addButton(button, i);
        layout->addWidget(button, i % rows, i / rows);
    }
    connect(FButtons, &QButtonGroup::idClicked, this, [this](int id) { SetItemIndex(id); });
}

void TRadioGroup::SetItemIndex(int index) {
    if (index < -1 || index >= FButtons->buttons().size() || index == FItemIndex) return;
    FItemIndex = index;
    if (index >= 0) {
        FButtons->button(index)->setChecked(true);
    } else if (QAbstractButton* checked = FButtons->checkedButton()) {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted for that one call.
        FButtons->setExclusive(false);
        checked->setChecked(false);
        FButtons->setExclusive(true);
    }
    if (OnClick) OnClick();
}

QStringList TRadioGroup::Items() const {
    QStringList items;
    for (int i = 0; i < FButtons->buttons().size(); ++i)
        items << FButtons->button(i)->text();
    return items;
}

} // namespace vidmora
