// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/orvane.h"

#include <QString>

class QComboBox;

namespace vidmora {

// Adds the first Count sources of Inputs to List: each shown by its description
// ("Monitor of Null Output"), or by its name where it has none, and holding its name.
void AddSoundSources(QComboBox& list, const TGetAudioInfo& inputs, std::size_t count);

// The server's name of the source chosen in List ("speaker.monitor"); empty for none.
QString ChosenSoundSource(const QComboBox& list);

} // namespace vidmora
