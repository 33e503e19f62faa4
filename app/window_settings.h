// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QVariantMap>

namespace vidmora {

class TfrmMain;

// The settings of the main window and of its two dialogs as named values: the main window's
// controls on both pages, and what the options and the effects dialogs have written into the
// recorder. Keys are "Window/...", "Options/..." and "Effects/...".
QVariantMap CollectWindowSettings(TfrmMain& form);

// Puts Values into the controls as a user would, so that each goes through the control's own
// handler and bounds and reaches the recorder from there. A value that is missing, of the
// wrong type, or one that no control could hold (an item the list does not have, a negative
// number in a box of digits, a storage folder that is gone) leaves its control as it is.
void ApplyWindowSettings(TfrmMain& form, const QVariantMap& values);

} // namespace vidmora
