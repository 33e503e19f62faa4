// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/screen_grab.h"

#include "platform/x11/damage_watch.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <cstring>
#include <mutex>
#include <optional>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <vector>

namespace vidmora {

namespace {

// At most this many frames at a time live in shared memory; a grab beyond them is copied.
constexpr std::size_t MaxSegments = 4;

// One shared-memory segment the server writes frames into.
struct TSegment {
    XImage* Image = nullptr;
    XShmSegmentInfo Info{};
    bool InUse = false;
};

// The grabber's segments. A grabbed frame keeps its segment until the last copy of its bitmap
// is gone (the picture's clean-up hands it back), which may be after the grabber itself.
struct TSegmentPool {
    std::mutex Lock;
    std::vector<TSegment*> Segments;
    bool Closed = false; // the grabber is gone: returned segments are freed

    static void Free(TSegment* segment) {
        shmdt(segment->Info.shmaddr);
        segment->Image->data = nullptr; // the memory was the segment's, not Xlib's
        XDestroyImage(segment->Image);
        delete segment;
    }
};

struct TFrameReference {
    std::shared_ptr<TSegmentPool> Pool;
    TSegment* Segment;
};

void ReturnSegment(void* cookie) {
    auto* reference = static_cast<TFrameReference*>(cookie);
    {
        std::lock_guard guard(reference->Pool->Lock);
        reference->Segment->InUse = false;
        if (reference->Pool->Closed) TSegmentPool::Free(reference->Segment);
    }
    delete reference;
}

} // namespace

struct TScreenGrabber::TState {
    TXConnection Connection;
    TDamageWatch Damage{Connection};
    // The last grab, when it succeeded, and the screen's size then.
    std::optional<TRect> LastGrab;
    TRect LastRoot;
    // The rows of the last grab's area drawn into since (or maybe after) that grab, as far as
    // the damage watch was asked; and the rows in which that grab may differ from the one before.
    TChangedRows DrawnSinceGrab;
    TChangedRows LastGrabChanged;
    bool Supported = false;
    bool SharedMemory = false;
    int RootWidth = 0;
    int RootHeight = 0;
    std::shared_ptr<TSegmentPool> Pool = std::make_shared<TSegmentPool>();

    void Detach(TSegment* segment) {
        if (!Connection.Valid()) return; // a server that is gone holds nothing
        XShmDetach(Connection.Get(), &segment->Info);
        XSync(Connection.Get(), False);
    }

    TSegment* CreateSegment(int width, int height) {
        Display* display = Connection.Get();
        const int screen = DefaultScreen(display);
        auto* segment = new TSegment;
        segment->Image =
            XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen),
                            ZPixmap, nullptr, &segment->Info, width, height);
        if (!segment->Image) {
            delete segment;
            return nullptr;
        }
        segment->Info.shmid =
            shmget(IPC_PRIVATE, static_cast<std::size_t>(segment->Image->bytes_per_line) * height,
                   IPC_CREAT | 0600);
        void* memory = segment->Info.shmid < 0 ? reinterpret_cast<void*>(-1)
                                               : shmat(segment->Info.shmid, nullptr, 0);
        if (memory == reinterpret_cast<void*>(-1)) {
            if (segment->Info.shmid >= 0) shmctl(segment->Info.shmid, IPC_RMID, nullptr);
            XDestroyImage(segment->Image);
            delete segment;
            return nullptr;
        }
        segment->Info.shmaddr = segment->Image->data = static_cast<char*>(memory);
        segment->Info.readOnly = False;
        const bool attached = XShmAttach(display, &segment->Info) && !Connection.SyncFailed();
        // Marked for removal now: the system frees it when both sides have let it go.
        shmctl(segment->Info.shmid, IPC_RMID, nullptr);
        if (!attached) {
            TSegmentPool::Free(segment);
            SharedMemory = false; // e.g. a server on another machine
            return nullptr;
        }
        return segment;
    }

    // A free segment for a Width x Height frame, marked in use; free ones of other sizes go.
    TSegment* TakeSegment(int width, int height) {
        std::lock_guard guard(Pool->Lock);
        auto& segments = Pool->Segments;
        for (auto it = segments.begin(); it != segments.end();) {
            TSegment* segment = *it;
            if (!segment->InUse &&
                (segment->Image->width != width || segment->Image->height != height)) {
                Detach(segment);
                TSegmentPool::Free(segment);
                it = segments.erase(it);
                continue;
            }
            if (!segment->InUse) {
                segment->InUse = true;
                return segment;
            }
            ++it;
        }
        if (segments.size() >= MaxSegments) return nullptr;
        TSegment* segment = CreateSegment(width, height);
        if (!segment) return nullptr;
        segment->InUse = true;
        segments.push_back(segment);
        return segment;
    }

    void GiveBack(TSegment* segment) {
        std::lock_guard guard(Pool->Lock);
        segment->InUse = false;
    }

    // The root window's size, kept current by its ConfigureNotify events (no round trip).
    void ReadRootChanges() {
        Display* display = Connection.Get();
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ConfigureNotify && event.xconfigure.window == Connection.Root()) {
                RootWidth = event.xconfigure.width;
                RootHeight = event.xconfigure.height;
            }
        }
    }

    // The whole area is on the screen: the server writes the frame into a segment that the
    // bitmap then holds, with no copy. False when no segment could be had or the grab failed.
    bool GrabIntoSegment(const TRect& area, TBitmap& bitmap, TRasterOp op) {
        bitmap = TBitmap(); // hands back the segment of an earlier frame in this bitmap
        TSegment* segment = TakeSegment(area.Width, area.Height);
        if (!segment) return false;
        if (!XShmGetImage(Connection.Get(), Connection.Root(), segment->Image, area.Left, area.Top,
                          AllPlanes)) {
            GiveBack(segment);
            return false;
        }
        XImage* image = segment->Image;
        if (op == TRasterOp::InvertedCopy) {
            const std::size_t words =
                static_cast<std::size_t>(image->bytes_per_line) * image->height / 4;
            auto* pixels = reinterpret_cast<std::uint32_t*>(image->data);
            for (std::size_t i = 0; i < words; ++i)
                pixels[i] = ~pixels[i];
        }
        bitmap.SetImage(QImage(reinterpret_cast<uchar*>(image->data), image->width, image->height,
                               image->bytes_per_line, QImage::Format_RGB32, ReturnSegment,
                               new TFrameReference{Pool, segment}));
        return true;
    }

    // Copies the part of Area that is on the screen into a bitmap of Area's size, black
    // elsewhere, through XGetImage.
    bool GrabByCopy(const TRect& area, const TRect& onScreen, TBitmap& bitmap, TRasterOp op) {
        if (bitmap.PixelFormat() != pf32bit || bitmap.Width() != area.Width ||
            bitmap.Height() != area.Height)
            bitmap = TBitmap(area.Width, area.Height, pf32bit);
        for (int row = 0; row < bitmap.Height(); ++row)
            std::memset(bitmap.ScanLine(row), 0, static_cast<std::size_t>(bitmap.BytesPerLine()));
        if (onScreen.IsEmpty()) return true;

        XImage* image = XGetImage(Connection.Get(), Connection.Root(), onScreen.Left, onScreen.Top,
                                  onScreen.Width, onScreen.Height, AllPlanes, ZPixmap);
        if (!image) return false;
        const int offsetX = onScreen.Left - area.Left;
        const int offsetY = onScreen.Top - area.Top;
        for (int row = 0; row < onScreen.Height; ++row) {
            const auto* in = reinterpret_cast<const std::uint32_t*>(
                image->data + static_cast<std::size_t>(row) * image->bytes_per_line);
            auto* out = reinterpret_cast<std::uint32_t*>(bitmap.ScanLine(offsetY + row)) + offsetX;
            if (op == TRasterOp::Copy)
                std::memcpy(out, in, static_cast<std::size_t>(onScreen.Width) * 4);
            else
                for (int x = 0; x < onScreen.Width; ++x)
                    out[x] = ~in[x];
        }
        XDestroyImage(image);
        return true;
    }
};

TScreenGrabber::TScreenGrabber(bool useSharedMemory) : FState(std::make_unique<TState>()) {
    TState& state = *FState;
    if (!state.Connection.Valid()) return;
    Display* display = state.Connection.Get();
    const int screen = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screen);
    const int depth = DefaultDepth(display, screen);
    // The frames are 32-bit blue, green, red, fourth byte: the server's format must match.
    int formatCount = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &formatCount);
    int bitsPerPixel = 0;
    for (int i = 0; i < formatCount; ++i)
        if (formats[i].depth == depth) bitsPerPixel = formats[i].bits_per_pixel;
    if (formats) XFree(formats);
    state.Supported = (depth == 24 || depth == 32) && bitsPerPixel == 32 &&
                      visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 &&
                      visual->blue_mask == 0xFF && ImageByteOrder(display) == LSBFirst;
    state.SharedMemory = useSharedMemory && XShmQueryExtension(display);
    state.RootWidth = DisplayWidth(display, screen);
    state.RootHeight = DisplayHeight(display, screen);
    XSelectInput(display, state.Connection.Root(), StructureNotifyMask);
}

TScreenGrabber::~TScreenGrabber() {
    TState& state = *FState;
    std::lock_guard guard(state.Pool->Lock);
    state.Pool->Closed = true;
    for (TSegment* segment : state.Pool->Segments) {
        state.Detach(segment);
        // A segment a frame still holds is freed when that frame goes.
        if (!segment->InUse) TSegmentPool::Free(segment);
    }
    state.Pool->Segments.clear();
}

bool TScreenGrabber::Valid() const {
    return FState->Connection.Valid() && FState->Supported;
}

bool TScreenGrabber::UsesSharedMemory() const {
    return Valid() && FState->SharedMemory;
}

TXConnection& TScreenGrabber::Connection() {
    return FState->Connection;
}

bool TScreenGrabber::Grab(const TRect& area, TBitmap& bitmap, TRasterOp op) {
    if (area.IsEmpty() || !Valid()) {
        bitmap = area.IsEmpty() ? TBitmap() : TBitmap(area.Width, area.Height, pf32bit);
        return false;
    }
    TState& state = *FState;
    state.ReadRootChanges();
    const TRect root{0, 0, state.RootWidth, state.RootHeight};
    const bool sameArea = state.LastGrab == area && state.LastRoot == root;
    // For a grab that differs everywhere, only what is drawn from here on counts.
    if (!sameArea) state.Damage.DrawnRows(area);
    state.LastGrab.reset();
    state.LastGrabChanged = TChangedRows::Every();
    const TRect onScreen = Intersect(area, root);
    const bool grabbed =
        (onScreen == area && state.SharedMemory && state.GrabIntoSegment(area, bitmap, op)) ||
        state.GrabByCopy(area, onScreen, bitmap, op);
    // Asked after the grab, so that nothing drawn during it goes unnoticed: what was drawn
    // before it is in this frame, what was drawn after it counts for the next grab too.
    const TChangedRows around = state.Damage.DrawnRows(area);
    if (grabbed) {
        if (sameArea) state.LastGrabChanged = state.DrawnSinceGrab;
        state.LastGrabChanged.Add(around);
        state.DrawnSinceGrab = around;
        state.LastGrab = area;
        state.LastRoot = root;
    }
    return grabbed;
}

bool TScreenGrabber::ChangedSinceLastGrab(const TRect& area) {
    if (!Valid()) return true;
    TState& state = *FState;
    // Also takes the damage watch's events out of the queue.
    state.ReadRootChanges();
    if (state.LastGrab != area || state.LastRoot != TRect{0, 0, state.RootWidth, state.RootHeight})
        return true;
    state.DrawnSinceGrab.Add(state.Damage.DrawnRows(area));
    return !state.DrawnSinceGrab.IsEmpty();
}

TChangedRows TScreenGrabber::ChangedRowsOfLastGrab() const {
    return FState->LastGrabChanged;
}

} // namespace vidmora
