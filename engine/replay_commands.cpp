// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/orvane.h"
#include "engine/recording_run.h"
#include "platform/x11/hot_keys.h"

namespace vidmora {

// A value outside 0 to MaxReplaySeconds is ignored and the earlier one stays.
void TOrvane::SetReplaySeconds(int value) {
    if (value >= 0 && value <= MaxReplaySeconds) FReplaySeconds = value;
}

// Empty text is stored too; other text that IsKeyText refuses leaves the key as it was.
void TOrvane::SetReplayKey(const std::string& value) {
    if (value.empty() || IsKeyText(value)) FReplayKey = value;
}

bool TOrvane::ReplayRunning() const {
    return FRun && FRecording && FRun->Replaying();
}

bool TOrvane::SaveReplay() {
    if (!ReplayRunning()) {
        RaiseError("No replay is being recorded.");
        return false;
    }
    // ReplayRunning has already made sure that FRun is set.
    if (FRun->RequestReplaySave()) return true;
    RaiseError("The replay has no frame to save yet.");
    return false;
}

} // namespace vidmora
