#include "platform/x11/screen_grab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace vidmora {

struct TScreenGrabber::TState {
    TXConnection Connection;
    bool Supported = false;
    bool SharedMemory = false;
    int RootWidth = 0;
    int RootHeight = 0;
    XImage* SharedImage = nullptr;
    XShmSegmentInfo Segment{};

    void ReleaseSharedImage() {
        if (!SharedImage) return;
        XShmDetach(Connection.Get(), &Segment);
        XSync(Connection.Get(), False);
        XDestroyImage(SharedImage);
        shmdt(Segment.shmaddr);
        SharedImage = nullptr;
    }

    // A segment for a Width x Height grab; the one in use when the size is the same.
    bool PrepareSharedImage(int width, int height) {
        if (SharedImage && SharedImage->width == width && SharedImage->height == height)
            return true;
        ReleaseSharedImage();
        Display* display = Connection.Get();
        const int screen = DefaultScreen(display);
        SharedImage = XShmCreateImage(display, DefaultVisual(display, screen),
                                      DefaultDepth(display, screen), ZPixmap, nullptr, &Segment,
                                      width, height);
        if (!SharedImage) return false;
        Segment.shmid = shmget(IPC_PRIVATE,
                               static_cast<std::size_t>(SharedImage->bytes_per_line) * height,
                               IPC_CREAT | 0600);
        if (Segment.shmid < 0) {
            XDestroyImage(SharedImage);
            SharedImage = nullptr;
            return false;
        }
        Segment.shmaddr = SharedImage->data = static_cast<char*>(shmat(Segment.shmid, nullptr, 0));
        Segment.readOnly = False;
        const bool attached = XShmAttach(display, &Segment) && !Connection.SyncFailed();
        // Marked for removal now: the system frees it when both sides have let it go.
        shmctl(Segment.shmid, IPC_RMID, nullptr);
        if (!attached) {
            XDestroyImage(SharedImage);
            shmdt(Segment.shmaddr);
            SharedImage = nullptr;
            SharedMemory = false;
            return false;
        }
        return true;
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

    // Grabs Area (wholly on the screen) into an image whose pixels the caller reads.
    XImage* GrabImage(const TRect& area, bool& ownImage) {
        Display* display = Connection.Get();
        if (SharedMemory && PrepareSharedImage(area.Width, area.Height)) {
            ownImage = false;
            if (XShmGetImage(display, Connection.Root(), SharedImage, area.Left, area.Top,
                             AllPlanes))
                return SharedImage;
            return nullptr;
        }
        ownImage = true;
        return XGetImage(display, Connection.Root(), area.Left, area.Top, area.Width,
                         area.Height, AllPlanes, ZPixmap);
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
    if (FState->Connection.Valid()) FState->ReleaseSharedImage();
}

bool TScreenGrabber::Valid() const { return FState->Connection.Valid() && FState->Supported; }

bool TScreenGrabber::UsesSharedMemory() const { return Valid() && FState->SharedMemory; }

bool TScreenGrabber::Grab(const TRect& area, TBitmap& bitmap, TRasterOp op) {
    if (bitmap.PixelFormat() != pf32bit || bitmap.Width() != area.Width ||
        bitmap.Height() != area.Height)
        bitmap = TBitmap(area.Width, area.Height, pf32bit);
    if (bitmap.Empty() || !Valid()) return false;

    TState& state = *FState;
    state.ReadRootChanges();
    const TRect onScreen = Intersect(area, TRect{0, 0, state.RootWidth, state.RootHeight});
    const bool whole = onScreen == area;
    if (!whole) {
        for (int row = 0; row < bitmap.Height(); ++row)
            std::memset(bitmap.ScanLine(row), 0, static_cast<std::size_t>(bitmap.BytesPerLine()));
    }
    if (onScreen.IsEmpty()) return true;

    bool ownImage = false;
    XImage* image = state.GrabImage(onScreen, ownImage);
    if (!image) return false;

    const int offsetX = onScreen.Left - area.Left;
    const int offsetY = onScreen.Top - area.Top;
    const std::size_t rowBytes = static_cast<std::size_t>(onScreen.Width) * 4;
    for (int row = 0; row < onScreen.Height; ++row) {
        const char* from = image->data + static_cast<std::size_t>(row) * image->bytes_per_line;
        std::uint8_t* to = bitmap.ScanLine(offsetY + row) + offsetX * 4;
        if (op == TRasterOp::Copy) {
            std::memcpy(to, from, rowBytes);
        } else {
            auto* out = reinterpret_cast<std::uint32_t*>(to);
            const auto* in = reinterpret_cast<const std::uint32_t*>(from);
            for (int x = 0; x < onScreen.Width; ++x) out[x] = ~in[x];
        }
    }
    if (ownImage) XDestroyImage(image);
    return true;
}

} // namespace vidmora
