#pragma once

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
    // Forgets what was drawn so far: what the server draws after this request counts from
    // now on. It waits for no answer.
    void Restart();
    // Whether anything was drawn into Area since the last Restart (true when the watch is not
    // valid). One round trip; starts over as Restart does.
    bool DrawnInto(const TRect& area);

private:
    TXConnection& FConnection;
    unsigned long FDamage = 0; // the server's damage object; 0 without the extension
    unsigned long FRegion = 0; // receives the damaged parts
};

} // namespace vidmora
