// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/orvane.h"

#include <QIcon>
#include <QString>

namespace vidmora {

enum class TRecordingState { Idle, Recording, Paused, Replaying };

TRecordingState RecordingStateOf(const TOrvane& recorder);

// The program's icon with the state's mark in its lower right corner: a red dot while
// recording, a blue one with a white ring while a replay keeps the last seconds, two bars while
// paused; the icon itself when idle.
QIcon RecordingStateIcon(const QIcon& programIcon, TRecordingState state);

// "Recording 0:01:23", "Replay 0:01:23" or "Paused"; empty when idle.
QString RecordingStateText(TRecordingState state, const TElapsedParts& elapsed);

} // namespace vidmora
