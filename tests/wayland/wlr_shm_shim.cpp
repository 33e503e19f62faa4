// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded into xdg-desktop-portal-wlr on the tests' Wayland desktop, which has no GPU.
// Version 0.7 of that portal starts no screen cast unless the compositor offers a DMA-BUF for
// its screen copies, and a compositor drawing with pixman offers shared memory only. After
// each offer of a shared-memory buffer this repeats the offer as a DMA-BUF one of the same
// format and size; finding no DMA-BUF device, the portal then casts through shared memory.
#include <cstdint>
#include <cstring>
#include <dlfcn.h>

struct wl_proxy;
extern "C" const char* wl_proxy_get_class(wl_proxy* proxy);

namespace {

// The events of zwlr_screencopy_frame_v1 (version 3), in the protocol's order.
struct TFrameListener {
    void (*Buffer)(void*, void*, std::uint32_t format, std::uint32_t width, std::uint32_t height,
                   std::uint32_t stride);
    void (*Flags)(void*, void*, std::uint32_t);
    void (*Ready)(void*, void*, std::uint32_t, std::uint32_t, std::uint32_t);
    void (*Failed)(void*, void*);
    void (*Damage)(void*, void*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t);
    void (*LinuxDmabuf)(void*, void*, std::uint32_t format, std::uint32_t width,
                        std::uint32_t height);
    void (*BufferDone)(void*, void*);
};

const TFrameListener* PortalListener = nullptr;
TFrameListener Wrapped;

// wl_shm's two codes of its own; its other codes are the DRM formats' codes.
std::uint32_t DrmFormat(std::uint32_t shmFormat) {
    if (shmFormat == 0) return 0x34325241; // ARGB8888
    if (shmFormat == 1) return 0x34325258; // XRGB8888
    return shmFormat;
}

void BufferAlsoAsDmabuf(void* data, void* frame, std::uint32_t format, std::uint32_t width,
                        std::uint32_t height, std::uint32_t stride) {
    PortalListener->Buffer(data, frame, format, width, height, stride);
    if (PortalListener->LinuxDmabuf)
        PortalListener->LinuxDmabuf(data, frame, DrmFormat(format), width, height);
}

} // namespace

extern "C" int wl_proxy_add_listener(wl_proxy* proxy, void (**implementation)(void), void* data) {
    using TAddListener = int (*)(wl_proxy*, void (**)(void), void*);
    static const auto real =
        reinterpret_cast<TAddListener>(dlsym(RTLD_NEXT, "wl_proxy_add_listener"));
    if (std::strcmp(wl_proxy_get_class(proxy), "zwlr_screencopy_frame_v1") == 0) {
        const auto* listener = reinterpret_cast<const TFrameListener*>(implementation);
        if (!PortalListener) {
            PortalListener = listener;
            Wrapped = *listener;
            Wrapped.Buffer = BufferAlsoAsDmabuf;
        }
        if (listener == PortalListener)
            implementation = reinterpret_cast<void (**)(void)>(&Wrapped);
    }
    return real(proxy, implementation, data);
}
