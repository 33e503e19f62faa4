// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/file_type_box.h"

#include <QComboBox>

namespace vidmora {

// Stores each container's number as item data beside its title, so that the choice is read back by
// a cast and depends on neither row order nor title text.
QComboBox* MakeFileTypeBox(QWidget* parent) {
    auto* box = new QComboBox(parent);
    for (const TContainer container : AllContainers)
        box->addItem(QString::fromLatin1(ContainerTitle(container)), static_cast<int>(container));
    box->setToolTip(QStringLiteral("The kind of file new recordings are saved as"));
    return box;
}

TContainer ChosenContainer(const QComboBox& box) {
    return static_cast<TContainer>(box.currentData().toInt());
}

} // namespace vidmora
