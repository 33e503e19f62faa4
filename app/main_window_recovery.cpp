// SPDX-License-Identifier: GPL-3.0-or-later
// Recordings that a recorder which died left behind, saved when the window starts.
#include "app/main_window.h"

#include "app/message_boxes.h"
#include "engine/recovery.h"

#include <QStringList>

namespace vidmora {

void TfrmMain::RecoverEarlierRecordings() {
    const auto progress = [this](int percent) {
        bool continueWork = true;
        recorderSaving(percent, "Recovering Recording...", continueWork);
        return continueWork ? 0 : -1;
    };
    QStringList messages;
    for (const TRecoveryReport& report : RecoverRecordings(progress))
        messages << QString::fromStdString(RecoveryMessage(report));
    ResetStatusBar();
    if (!messages.isEmpty()) ShowMessage(this, messages.join(QStringLiteral("\n\n")));
}

} // namespace vidmora
