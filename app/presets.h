// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace vidmora {

class TfrmMain;

// The Presets menu's items: each sets every setting that belongs together at once, as named
// window settings (window_settings.h), through the controls.
QStringList PresetNames();

// The settings Preset gives in Form (its second sound source is the one the sound server
// has now); empty for a name that is no preset.
QVariantMap PresetSettings(TfrmMain& form, const QString& preset);

void ApplyPreset(TfrmMain& form, const QString& preset);

// The preset whose settings the window holds now, or "Custom".
QString CurrentPreset(TfrmMain& form);
constexpr const char* CustomPreset = "Custom";

} // namespace vidmora
