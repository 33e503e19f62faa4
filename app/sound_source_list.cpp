// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/sound_source_list.h"

#include <QComboBox>

namespace vidmora {

// Shows sources by a readable text but keeps the server's name as each item's data, so
// ChosenSoundSource can tell apart two sources with the same description.
void AddSoundSources(QComboBox& list, const TGetAudioInfo& inputs, std::size_t count) {
    for (std::size_t i = 0; i < count && i < inputs.size(); ++i) {
        const AudioInfo& input = inputs[i];
        const QString name = QString::fromStdString(input.Name);
        list.addItem(input.Description.empty() ? name : QString::fromStdString(input.Description),
                     name);
    }
}

QString ChosenSoundSource(const QComboBox& list) {
    return list.currentData().toString();
}

} // namespace vidmora
