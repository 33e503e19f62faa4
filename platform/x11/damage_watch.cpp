// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/damage_watch.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>

namespace vidmora {

TDamageWatch::TDamageWatch(TXConnection& connection) : FConnection(connection) {
    if (!connection.Valid()) return;
    Display* display = connection.Get();
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XDamageQueryExtension(display, &eventBase, &errorBase) ||
        !XDamageQueryVersion(display, &major, &minor) ||
        !XFixesQueryExtension(display, &eventBase, &errorBase))
        return;
    // Regions need XFixes 2; the version must be asked before any XFixes request.
    int fixesMajor = 5, fixesMinor = 0;
    if (!XFixesQueryVersion(display, &fixesMajor, &fixesMinor) || fixesMajor < 2) return;
    // One event when the damage turns from empty to not empty, not one per drawing: the
    // watch asks for the damaged parts itself.
    FDamage = XDamageCreate(display, connection.Root(), XDamageReportNonEmpty);
    FRegion = XFixesCreateRegion(display, nullptr, 0);
    if (connection.SyncFailed()) {
        // The request failed after all (a server that announces what it cannot do).
        FDamage = 0;
        FRegion = 0;
    }
}

TDamageWatch::~TDamageWatch() {
    if (!FDamage || !FConnection.Valid()) return;
    XDamageDestroy(FConnection.Get(), FDamage);
    XFixesDestroyRegion(FConnection.Get(), FRegion);
}

bool TDamageWatch::Valid() const {
    return FDamage != 0 && FConnection.Valid();
}

TChangedRows TDamageWatch::DrawnRows(const TRect& area) {
    if (!Valid()) return TChangedRows::Every();
    Display* display = FConnection.Get();
    // The damage so far moves into the region and the server's starts empty again.
    XDamageSubtract(display, FDamage, None, FRegion);
    int count = 0;
    XRectangle* parts = XFixesFetchRegion(display, FRegion, &count);
    if (!parts)
        return TChangedRows::Every(); // the server did not answer: anything may have changed
    TChangedRows rows = TChangedRows::NoRows();
    for (int i = 0; i < count; ++i) {
        const TRect drawn =
            Intersect(area, TRect{parts[i].x, parts[i].y, parts[i].width, parts[i].height});
        if (!drawn.IsEmpty())
            rows.Add(drawn.Top - area.Top, drawn.Bottom() - area.Top, area.Height);
    }
    XFree(parts);
    return rows;
}

} // namespace vidmora
