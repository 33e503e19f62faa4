// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/orvane_types.h"

#include <QString>

class QWidget;

namespace vidmora {

// The application's title, the caption of its plain message boxes: "Vidmora" while the
// program starts, "Vidmora Screen" once it runs as the only instance.
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

// The application's plain message box: one OK button, the application title as caption.
void ShowMessage(QWidget* owner, const QString& text);

// A recorder's question (Yes/No, warning icon) or notice (OK, error icon), captioned
// "Notice". True for Yes or OK.
bool AskUser(QWidget* owner, const TUserQuestion& question);

// A question of the program's own: Yes and No, the application title as caption. True for
// Yes.
bool AskYesNo(QWidget* owner, const QString& text);

// A recorder's error: caption "Error", one OK button, no icon.
void ShowError(QWidget* owner, const QString& text);

} // namespace vidmora
