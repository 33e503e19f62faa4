// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/core/thread_priority.h"

#include <cstdint>
#include <string>

namespace vidmora {

enum TTypeRecord : std::uint8_t { NoCompress, CompressOnFly, CompressAfterRecord };

// How a recording ends: not yet decided, kept (saved into the target file) or thrown away.
enum TStopMode : std::uint8_t { smNone, smSave, smDiscard };

// What a grab hands back: the frame in a bitmap, as a frame DIB, or both.
enum TGrabMode : std::uint8_t { gmBitmap, gmDib, gmBitmapAndDib };

// The size of a run's frames; 0 x 0 until its first frame is known.
struct TFrameSize {
    int Width = 0;
    int Height = 0;
};

// Automatic stop after a recording time.
struct TCaptureTimer {
    bool TimerOn = false;
    std::uint8_t Hour = 0;
    std::uint8_t Min = 0;
    std::uint8_t Sec = 0;
};

// A message the recorder puts to the user: a Yes/No question (warning icon) or a notice
// with an OK button (error icon). The caption is always "Notice".
struct TUserQuestion {
    enum TKind : std::uint8_t { YesNo, Notice };
    TKind Kind = YesNo;
    std::string Text;
};

} // namespace vidmora
