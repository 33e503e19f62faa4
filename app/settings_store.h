// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QVariantMap>

namespace vidmora {

class TfrmMain;

// Keeps the settings of the main window and of its dialogs across starts, in the user's
// configuration folder ($XDG_CONFIG_HOME/vidmora/vidmora.conf), and serves "Reset Settings".
// The program stores them as it ends and loads them as it starts; a window that nobody asks
// stores and loads nothing.
class TSettingsStore : public QObject {
public:
    // What "Reset Settings" asks before it acts.
    static constexpr const char* ResetQuestion =
        "Give every setting its start value again? The stored settings are forgotten.";
    // A child of Form; connects Form's "Reset Settings".
    explicit TSettingsStore(TfrmMain& form);

    // The window has set its start values: they are kept for Reset, and a Load asked for
    // before now runs.
    void StartValuesSet();
    // Writes the settings into the store, once the start values are set.
    void Store();
    // Puts the stored settings into the window, once its start values are set. A settings file
    // that is not a regular file of a sane size (or a link to one the user may write) is
    // neither read nor written, and a message says so.
    void Load();
    // Gives back the start values in the window, its dialogs and the recorder, and removes
    // the stored settings. Refused (false) while a recording runs; the item is disabled then.
    bool Reset();

private:
    TfrmMain& FForm;
    QVariantMap FStartValues;
    bool FStartValuesSet = false;
    bool FLoadWaiting = false;
};

} // namespace vidmora
