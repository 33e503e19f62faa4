// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/core/screen_source.h"
#include "platform/x11/cursor.h"
#include "platform/x11/screen_grab.h"

namespace vidmora {

// The screen of the X server in $DISPLAY: frames through TScreenGrabber (its own connection,
// so one per grabbing thread), the cursor drawn from XFixes, the monitors from XRandR.
class TX11ScreenSource : public TScreenSource {
public:
    bool Grab(const TRect& area, TBitmap& bitmap, TRasterOp op, TCursorShown cursor) override;
    bool ChangedSinceLastGrab(const TRect& area) override;
    TChangedRows ChangedRowsOfLastGrab() const override;
    TCursorMark ReadCursor() override;
    void DrawCursor(TBitmap& frame, const TRect& area) override;
    bool Lost() override;
    std::string Problem() const override;
    std::vector<TRect> Monitors() override;
    bool CursorPosition(int& x, int& y) override;

private:
    TScreenGrabber FGrabber;
    TCursorImage FCursor;
    bool FCursorRead = false; // FCursor holds the cursor read last
};

} // namespace vidmora
