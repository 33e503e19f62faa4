// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/avi/media_container.h"

class QComboBox;
class QWidget;

namespace vidmora {

// The Options page's "File type" list: the containers new recordings are saved in, AVI (the
// start value) first.
QComboBox* MakeFileTypeBox(QWidget* parent);

// The container chosen in Box.
TContainer ChosenContainer(const QComboBox& box);

} // namespace vidmora
