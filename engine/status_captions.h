// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace vidmora {

// What the frame window around the area and the main window's status say of the recorder.
inline constexpr const char* PreviewCaption = "Preview... (Cancel=Esc)";
inline constexpr const char* RecordingCaption = "Recording...  See Tray Menu for Options";
inline constexpr const char* PausedCaption = "Paused... (Press pause key to resume)";
// A cancelled recording went into the desktop's trash.
inline constexpr const char* MovedToTrashCaption = "Recording cancelled (moved to the trash)";

} // namespace vidmora
