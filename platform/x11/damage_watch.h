// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/core/changed_rows.h"
#include "platform/core/rect.h"
#include "platform/x11/display.h"

namespace vidmora {

// Notes where the screen was drawn on, through the X server's DAMAGE extension: a watch on
// the root window of one connection, which sees every drawing of every window. It serves one
// rectangle at a time: what was drawn elsewhere is forgotten when it is asked.
class TDamageWatch {
public:
    explicit TDamageWatch(TXConnection& connection);
    ~TDamageWatch();
    TDamageWatch(const TDamageWatch&) = delete;
    TDamageWatch& operator=(const TDamageWatch&) = delete;

    // False when the server has no DAMAGE extension: nothing can be told then.
    bool Valid() const;
    // The rows of Area (counted from its top) that anything was drawn into since the last
    // call; every row when the watch is not valid. One round trip; what the server draws after
    // it counts for the next call.
    TChangedRows DrawnRows(const TRect& area);

private:
    TXConnection& FConnection;
    unsigned long FDamage = 0; // the server's damage object; 0 without the extension
    unsigned long FRegion = 0; // receives the damaged parts
};

} // namespace vidmora
