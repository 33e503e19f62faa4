// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/core/screen_source.h"
#include "platform/portal/pipewire_frames.h"
#include "platform/portal/portal_session.h"

#include <memory>
#include <mutex>
#include <optional>

namespace vidmora {

// The screen of a Wayland desktop, through its screen cast portal and PipeWire. One for the
// process, used from any thread: the desktop asks the user once per run of the program, when
// the first grab or monitor query needs the cast, and the answer holds for the program's life.
// Frames come as the screen changes; a grab cuts its area out of the last one, so a still
// screen gives the same picture again. The cast holds one monitor: an area that does not lie
// within it gives no pixels (Problem says why) instead of black ones. The cursor is the desktop's
// own, embedded in the frames or left out: a change of the cursor setting starts a new cast with
// the restore token (which does not ask again where the portal keeps choices), and until that cast
// sends its first frame, which a still screen may never do, the last one of the cast before stands.
class TPortalScreenSource : public TScreenSource {
public:
    // The process's one.
    static TPortalScreenSource& Shared();

    TPortalScreenSource() = default;
    ~TPortalScreenSource() override;

    bool Grab(const TRect& area, TBitmap& bitmap, TRasterOp op, TCursorShown cursor) override;
    // Changed where the cast sent a frame since this thread's last grab, or is another cast.
    bool ChangedSinceLastGrab(const TRect& area) override;
    // Where the frames tell the pointer (cursor metadata), it is drawn here; otherwise the
    // desktop draws it into the frames or leaves it out.
    TCursorMark ReadCursor() override;
    void DrawCursor(TBitmap& frame, const TRect& area) override;
    bool Lost() override;
    std::string Problem() const override;
    std::vector<TRect> Monitors() override;
    // Known where the portal gives cursor metadata.
    bool CursorPosition(int& x, int& y) override;
    bool TellsCursorPosition() override;
    bool PickWindow(TRect& area, std::string& problem) override;
    bool AwaitingFirstPicture() override;

    // Frames received in this cast so far.
    long long FrameCount() const;

    // Before the first cast: the portal keeps the choice for later runs of the program, and
    // Token (empty for none) brings back the one of an earlier run; a token the desktop no
    // longer knows makes it ask again.
    void RememberScreen(const std::string& token);
    // The token of the last cast's choice, for the next run; empty where the portal gave none.
    std::string RestoreToken() const;

private:
    // Starts the cast with the cursor shown or not, unless it runs that way or was refused.
    void EnsureCast(bool withCursor);
    // True once the desktop ended the cast (its stream, or its session); under the lock.
    bool CastEnded();

    mutable std::mutex FLock;
    TPortalSession FSession;
    // Shared with grabs that wait for the first frame without the lock.
    std::shared_ptr<TPipeWireFrames> FFrames;
    // The last frame of the cast before, for a new cast that sends none.
    QImage FFormerFrame;
    std::vector<TCastStream> FStreams;
    std::optional<bool> FWithCursor; // set once a cast was asked for
    long long FCastNumber = 0;       // counts the casts started
    std::string FProblem;            // why the cast did not start
    std::string FGrabProblem;        // why the last grab gave no frame
    bool FAwaitingPicture = false;   // the last grab found a live cast without a frame
    bool FCursorMetadata = false;    // the cast's frames tell the pointer
    // What the desktop's chooser offers: monitors and windows, or a window alone once one was
    // picked.
    std::uint32_t FSources = CastMonitors | CastWindows;
    bool FSizeTaken = false;  // the cast's first frame size is known
    QString FRememberedToken; // an earlier run's choice, for the first cast
    bool FLost = false;       // the desktop ended the cast
};

} // namespace vidmora
