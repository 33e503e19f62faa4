// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/core/rect.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vidmora {

class TSessionWatch;

// One stream of a screen cast: the PipeWire node that sends the monitor's frames, and where
// that monitor lies on the desktop.
struct TCastStream {
    std::uint32_t Node = 0;
    TRect Area;
    bool Window = false; // a window's picture, whose size may change, not a monitor's
};

// What a cast may show: the portal's source types.
enum TCastSources : std::uint32_t { CastMonitors = 1, CastWindows = 2 };

// What the desktop granted: the streams, and a PipeWire connection to them (an open file
// descriptor, the caller's to close). Empty streams and the reason in Problem when it did not.
struct TScreenCast {
    std::vector<TCastStream> Streams;
    int PipeWireFd = -1;
    // The frames leave the pointer out and tell its place and image (cursor metadata).
    bool CursorMetadata = false;
    std::string Problem;
};

// A screen cast of one monitor through the desktop's portal (org.freedesktop.portal.ScreenCast
// on the session bus): CreateSession, SelectSources, Start and OpenPipeWireRemote, each request
// answered by the portal's Response signal. The desktop may ask the user at Start; its answer
// counts for the session, which lasts until Close or the object's end. Blocks the calling
// thread while it waits for the portal's answers (the thread needs no event loop of its own).
class TPortalSession {
public:
    TPortalSession() = default;
    ~TPortalSession();
    TPortalSession(const TPortalSession&) = delete;
    TPortalSession& operator=(const TPortalSession&) = delete;

    // Opens the session and starts the cast, with the cursor in the frames or not; where the
    // portal offers it, the frames tell the pointer instead, whatever WithCursor says. A restore
    // token of an earlier session of this program lets the desktop skip its question.
    // Sources are the kinds the desktop's chooser offers, those of them the portal has (monitors
    // where it has none of them).
    TScreenCast Start(bool withCursor, const QString& restoreToken, std::uint32_t sources);
    // The portal's kinds of source (CastMonitors, CastWindows); 0 without a portal.
    static std::uint32_t AvailableSources();
    // The token that brings this session's choice back in a later one; empty where the portal
    // gives none.
    QString RestoreToken() const { return FRestoreToken; }
    // Has the portal keep the choice until the user takes it back (its restore token then
    // brings it back in later runs of the program), not only while the program runs.
    void SetRemember(bool remember) { FRemember = remember; }
    // True once the desktop ended the session (the user stopped sharing, the portal went away).
    bool Closed() const;
    void Close();

private:
    // Takes the desktop's end of the session.
    void WatchSession();

    QString FSessionPath;
    QString FRestoreToken;
    bool FRemember = false;
    TSessionWatch* FWatch = nullptr;
};

// The desktop's end of a cast that was recording.
inline const std::string ScreenCastEnded = "The desktop stopped the screen cast.";

// The user's refusal (or the desktop's) to let the screen be recorded.
inline const std::string ScreenCastRefused = "The desktop did not allow screen recording.";

} // namespace vidmora
