// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/portal/portal_screen_source.h"

#include <QPainter>
#include <QRect>

namespace vidmora {

namespace {

// How long the first frame of a cast may take before it counts as not coming (unless the stream
// is live), how long each further grab waits for it from a live stream, and how long a new cast's
// first frame is waited for when the cast before left one.
constexpr std::chrono::milliseconds FirstFrameWait{5000};
constexpr std::chrono::milliseconds AwaitedFrameWait{250};
constexpr std::chrono::milliseconds NewCastFrameWait{500};
// How long the stream may take to agree on its picture's size.
constexpr std::chrono::milliseconds PictureSizeWait{2000};

// A thread's last grab: of which cast, when it had sent how many frames, and where.
struct TLastGrab {
    long long Cast = -1;
    long long Frames = -1;
    TRect Area;
};

std::string OutsideMonitorProblem(const TRect& area, const TRect& screen, QSize monitor) {
    return "The area (" + std::to_string(area.Left) + ", " + std::to_string(area.Top) + ", " +
           std::to_string(area.Width) + " x " + std::to_string(area.Height) +
           ") does not lie within the monitor the desktop casts, which is " +
           std::to_string(monitor.width()) + " x " + std::to_string(monitor.height()) +
           " pixels at " + std::to_string(screen.Left) + ", " + std::to_string(screen.Top) + ".";
}

// The pointer this thread read last, for its next DrawCursor.
TPipeWireFrames::TPointer& ThisThreadPointer() {
    thread_local TPipeWireFrames::TPointer pointer;
    return pointer;
}

// Picture scaled to fit into Size, in the middle of black.
QImage Fitted(const QImage& picture, QSize size) {
    QImage fitted(size, QImage::Format_RGB32);
    fitted.fill(Qt::black);
    const QImage scaled = picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&fitted);
    painter.drawImage((size.width() - scaled.width()) / 2, (size.height() - scaled.height()) / 2,
                      scaled);
    return fitted;
}

TLastGrab& ThisThreadLastGrab() {
    thread_local TLastGrab last;
    return last;
}

} // namespace

TPortalScreenSource& TPortalScreenSource::Shared() {
    static TPortalScreenSource source;
    return source;
}

TPortalScreenSource::~TPortalScreenSource() {
    FFrames.reset();
    FSession.Close();
}

void TPortalScreenSource::EnsureCast(bool withCursor) {
    // A refusal stands for the program's run; a cast that ended is not started again.
    if (FWithCursor && (!FProblem.empty() || FLost)) return;
    // Frames that tell the pointer serve both ways.
    if (FFrames && (FWithCursor == withCursor || FCursorMetadata)) return;
    // A copy: the frame may lie in a buffer of the cast that ends here. A cast that streams
    // and has not sent its first frame yet is given a moment: a still screen sends it to that
    // cast only, and the new cast would get none.
    if (FFrames)
        FFormerFrame =
            FFrames->Latest(FFrames->Streaming() ? NewCastFrameWait : std::chrono::milliseconds(0))
                .copy();
    FFrames.reset();
    FWithCursor = withCursor;
    FAwaitingPicture = false;
    ++FCastNumber;
    // A window of its own is asked for anew; otherwise the choice before comes back (at the
    // first cast an earlier run's).
    const QString token = FSources == CastWindows              ? QString()
                          : !FSession.RestoreToken().isEmpty() ? FSession.RestoreToken()
                                                               : FRememberedToken;
    TScreenCast cast = FSession.Start(withCursor, token, FSources);
    // A token the desktop did not take back is asked without.
    if (!cast.Problem.empty() && cast.Problem != ScreenCastRefused && !token.isEmpty())
        cast = FSession.Start(withCursor, QString(), FSources);
    FSizeTaken = false;
    FProblem = cast.Problem;
    FStreams = cast.Streams;
    FCursorMetadata = cast.CursorMetadata;
    if (FProblem.empty())
        FFrames = std::make_shared<TPipeWireFrames>(
            cast.PipeWireFd, FStreams[0].Node,
            QSize(FStreams[0].Area.Width, FStreams[0].Area.Height), FCursorMetadata);
}

bool TPortalScreenSource::Grab(const TRect& area, TBitmap& bitmap, TRasterOp op,
                               TCursorShown cursor) {
    std::unique_lock guard(FLock);
    EnsureCast(cursor == TCursorShown::Yes);
    if (!FFrames || CastEnded()) {
        bitmap = TBitmap();
        return false;
    }
    const std::shared_ptr<TPipeWireFrames> frames = FFrames;
    const TRect screen = FStreams[0].Area;
    const bool window = FStreams[0].Window;
    const QImage former = FFormerFrame;
    const bool awaited = FAwaitingPicture;
    // Counted before the frame is taken: one that comes in between counts as a change.
    const TLastGrab grab{FCastNumber, frames->FrameCount(), area};
    guard.unlock();
    QImage latest = frames->Latest(!former.isNull() ? NewCastFrameWait
                                   : awaited        ? AwaitedFrameWait
                                                    : FirstFrameWait);
    if (latest.isNull() && !former.isNull()) {
        frames->Seed(former);
        latest = frames->Latest(std::chrono::milliseconds(0));
    }
    {
        std::lock_guard again(FLock);
        FAwaitingPicture = latest.isNull() && frames->Streaming();
        FGrabProblem = latest.isNull() && !FAwaitingPicture
                           ? "The desktop sent no picture of the screen."
                           : "";
    }
    if (latest.isNull()) {
        bitmap = TBitmap();
        return false;
    }
    // A window keeps the size it had: its pictures of another size are fitted into it.
    if (window && latest.size() != QSize(screen.Width, screen.Height))
        latest = Fitted(latest, QSize(screen.Width, screen.Height));
    // The frame's own size counts: the monitor may have changed since the cast started.
    const QRect part(area.Left - screen.Left, area.Top - screen.Top, area.Width, area.Height);
    if (!latest.rect().contains(part)) {
        // The cast holds this monitor alone: beyond it there is nothing to record.
        std::lock_guard again(FLock);
        FGrabProblem = OutsideMonitorProblem(area, screen, latest.size());
        bitmap = TBitmap();
        return false;
    }
    QImage frame = part == latest.rect() ? latest : latest.copy(part);
    if (op == TRasterOp::InvertedCopy) frame.invertPixels();
    bitmap.SetImage(std::move(frame));
    ThisThreadLastGrab() = grab;
    return true;
}

bool TPortalScreenSource::ChangedSinceLastGrab(const TRect& area) {
    std::lock_guard guard(FLock);
    const TLastGrab& last = ThisThreadLastGrab();
    // An ended cast is told by the next grab.
    return !FFrames || CastEnded() || last.Cast != FCastNumber ||
           last.Frames != FFrames->FrameCount() || !(last.Area == area);
}

bool TPortalScreenSource::CastEnded() {
    if (FFrames && (FFrames->Ended() || FSession.Closed())) FLost = true;
    return FLost;
}

TCursorMark TPortalScreenSource::ReadCursor() {
    TPipeWireFrames::TPointer& pointer = ThisThreadPointer();
    std::lock_guard guard(FLock);
    pointer = FFrames && FCursorMetadata ? FFrames->Pointer() : TPipeWireFrames::TPointer{};
    if (!pointer.Known || pointer.Image.isNull()) return {};
    const TRect& monitor = FStreams[0].Area;
    pointer.Position += QPoint(monitor.Left, monitor.Top) - pointer.Hotspot;
    return {true,
            pointer.Position.x(),
            pointer.Position.y(),
            pointer.Image.width(),
            pointer.Image.height(),
            pointer.Serial};
}

void TPortalScreenSource::DrawCursor(TBitmap& frame, const TRect& area) {
    const TPipeWireFrames::TPointer& pointer = ThisThreadPointer();
    if (!pointer.Known || pointer.Image.isNull() || frame.Empty()) return;
    QPainter painter(&frame.Image());
    painter.drawImage(pointer.Position - QPoint(area.Left, area.Top), pointer.Image);
}

bool TPortalScreenSource::CursorPosition(int& x, int& y) {
    std::lock_guard guard(FLock);
    if (!FFrames || !FCursorMetadata) return false;
    const TPipeWireFrames::TPointer pointer = FFrames->Pointer();
    if (!pointer.Known) return false;
    x = FStreams[0].Area.Left + pointer.Position.x();
    y = FStreams[0].Area.Top + pointer.Position.y();
    return true;
}

bool TPortalScreenSource::PickWindow(TRect& area, std::string& problem) {
    problem.clear();
    std::vector<TRect> monitors;
    {
        std::lock_guard guard(FLock);
        if (!(TPortalSession::AvailableSources() & CastWindows)) return false;
        // A cast of the window the desktop's chooser gives, from now on.
        FFrames.reset();
        FFormerFrame = QImage();
        FProblem.clear();
        FLost = false;
        FSources = CastWindows;
        const bool withCursor = FWithCursor.value_or(true);
        FWithCursor.reset();
        EnsureCast(withCursor);
        if (!FFrames) {
            // The next cast offers monitors and windows again.
            problem = FProblem;
            FSources = CastMonitors | CastWindows;
            FWithCursor.reset();
            return false;
        }
    }
    monitors = Monitors();
    if (monitors.empty()) return false;
    area = monitors.front();
    return true;
}

bool TPortalScreenSource::TellsCursorPosition() {
    std::lock_guard guard(FLock);
    EnsureCast(FWithCursor.value_or(true));
    return FCursorMetadata;
}

bool TPortalScreenSource::AwaitingFirstPicture() {
    std::lock_guard guard(FLock);
    return FAwaitingPicture && !CastEnded();
}

bool TPortalScreenSource::Lost() {
    std::lock_guard guard(FLock);
    return CastEnded();
}

std::string TPortalScreenSource::Problem() const {
    std::lock_guard guard(FLock);
    if (FLost) return ScreenCastEnded;
    return FProblem.empty() ? FGrabProblem : FProblem;
}

std::vector<TRect> TPortalScreenSource::Monitors() {
    std::lock_guard guard(FLock);
    // The cast's monitor is only known once the desktop said which; the cursor is as the last
    // cast had it (shown at first, as recordings start).
    EnsureCast(FWithCursor.value_or(true));
    // The portal tells the monitor's size in the desktop's coordinates, which a scaled monitor
    // has smaller than its pixels: the areas are in the pixels of the frames. Before the first
    // frame the stream's size is the picture as the desktop keeps it, which a turn of a quarter
    // (known with each frame) sets on its side.
    // A window's first size stays the size of its recordings.
    if (FFrames && !FStreams.empty() && !(FStreams[0].Window && FSizeTaken)) {
        TRect& monitor = FStreams[0].Area;
        QSize pixels = FFrames->PictureSize(PictureSizeWait);
        if (pixels.isValid() &&
            (pixels.width() > pixels.height()) != (monitor.Width > monitor.Height))
            pixels.transpose();
        if (pixels.isValid()) {
            monitor.Width = pixels.width();
            monitor.Height = pixels.height();
            FSizeTaken = true;
        }
    }
    std::vector<TRect> monitors;
    for (const TCastStream& stream : FStreams)
        monitors.push_back(stream.Area);
    return monitors;
}

void TPortalScreenSource::RememberScreen(const std::string& token) {
    std::lock_guard guard(FLock);
    FSession.SetRemember(true);
    FRememberedToken = QString::fromStdString(token);
}

std::string TPortalScreenSource::RestoreToken() const {
    std::lock_guard guard(FLock);
    return FSession.RestoreToken().toStdString();
}

long long TPortalScreenSource::FrameCount() const {
    std::lock_guard guard(FLock);
    return FFrames ? FFrames->FrameCount() : 0;
}

} // namespace vidmora
