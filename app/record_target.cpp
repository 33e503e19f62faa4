// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/record_target.h"

#include <QComboBox>
#include <algorithm>
#include <iterator>

namespace vidmora {

namespace {

// The region types in the list's order: full screen, the boxes' area, a drawn area, a picked
// window, an area that follows the mouse.
constexpr int RegionItems[] = {4, 3, 1, 0, 2};

} // namespace

QComboBox* MakeRecordTargetBox(QWidget* parent) {
    auto* box = new QComboBox(parent);
    // These texts are provisional: ShowRecordTarget rewrites them with the real area.
    for (const int region : RegionItems)
        box->addItem(RecordTargetText(region, {}));
    box->setToolTip(QStringLiteral("What Start Record records"));
    return box;
}

QString RecordTargetText(int regionItem, const TRect& area) {
    const QString size = QStringLiteral("%1x%2").arg(area.Width).arg(area.Height);
    switch (regionItem) {
    case 0:
        return QStringLiteral("Window pick");
    case 1:
        return QStringLiteral("Area drawn with the mouse");
    case 2:
        return QStringLiteral("Area %1 following the mouse").arg(size);
    case 3:
        return QStringLiteral("Area %1 at %2,%3").arg(size).arg(area.Left).arg(area.Top);
    default:
        return QStringLiteral("Full screen");
    }
}

void ShowRecordTarget(QComboBox& box, int regionItem, const TRect& area) {
    // All items are rewritten, not just the chosen one, since the texts of types 2 and 3 carry the
    // area's numbers.
    for (int item = 0; item < box.count(); ++item)
        box.setItemText(item, RecordTargetText(RegionItems[item], area));
    // Positions differ from region types: type 3 is found at position 1 and type 2 at position 4.
    // A type that is not in the table clears the choice with -1.
    const auto* found = std::find(std::begin(RegionItems), std::end(RegionItems), regionItem);
    box.setCurrentIndex(found == std::end(RegionItems)
                            ? -1
                            : static_cast<int>(std::distance(std::begin(RegionItems), found)));
}

// The inverse of the search in ShowRecordTarget: item 0 gives 4 and item 3 gives 0. An index
// outside the table, such as -1 for no choice, falls back to 4, the full screen.
int RegionItemOfTarget(int item) {
    return item >= 0 && item < static_cast<int>(std::size(RegionItems)) ? RegionItems[item] : 4;
}

} // namespace vidmora
