// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/core/rect.h"

#include <QString>

class QComboBox;
class QWidget;

namespace vidmora {

// The Options page's "Record" list: what "Start Record" records, one item for each region type
// of the "Main Options" page, the whole screen first.
QComboBox* MakeRecordTargetBox(QWidget* parent);

// "Full screen", "Area 640x480 at 100,100", "Area drawn with the mouse", "Window pick" or
// "Area 640x480 following the mouse": region type RegionItem with the area the boxes give.
QString RecordTargetText(int regionItem, const TRect& area);

// Shows region type RegionItem, with Area, as the list's chosen item; raises no handler.
void ShowRecordTarget(QComboBox& box, int regionItem, const TRect& area);

// The region type of the list's item Item.
int RegionItemOfTarget(int item);

} // namespace vidmora
