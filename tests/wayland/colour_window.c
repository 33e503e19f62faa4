// SPDX-License-Identifier: GPL-3.0-or-later
/* A full-screen Wayland window of known colours for the recording tests.
 *
 * The background changes every whole second since the window was shown, through
 * BackgroundColours in turn; a block of BlockColour covers the middle quarter of the screen.
 * "cycle": a small square also moves in the top-left corner at every frame of the output, so
 * the desktop sends a frame per refresh. "still": drawn once, never again (the background
 * stays the first colour), so the desktop sends one frame.
 * It prints "shown" on its standard output once its first picture is on the screen. */
#define _GNU_SOURCE
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

#include "xdg-shell-client-protocol.h"

// Shows one full-screen window and redraws it from the compositor's callbacks. main binds the
// globals and commits a bare surface; the first configure event then makes the buffers and starts
// draw. After that each frame callback calls draw again, or, when no buffer is free, the next
// buffer release does. All state is in the static variables below, touched from one thread through
// wl_display_dispatch.
#define BUFFERS 3
#define CORNER 64 /* the square moves inside this corner */

static const uint32_t BackgroundColours[] = {0xC03020, 0x20A040, 0x3050C0};
// Colours are 0xRRGGBB; fill sets the top byte.
static const uint32_t BlockColour = 0xF0F0F0;

struct buffer {
    struct wl_buffer *wl;
    uint32_t *pixels;
    // Set when the buffer is attached and cleared by its release event. The compositor may read
    // the pixels in between, so draw leaves a busy buffer alone.
    int busy;
    int phase; /* the background it holds, -1 for none */
};

static struct wl_compositor *compositor;
static struct wl_shm *shm;
static struct xdg_wm_base *wm_base;
static struct wl_surface *surface;
static struct buffer buffers[BUFFERS];
// waiting_for_buffer tells buffer_release that a draw was skipped and is owed.
static int width, height, configured, still, shown, waiting_for_buffer;
static unsigned long frame_number;
static struct timespec start;

static void draw(void);

static void buffer_release(void *data, struct wl_buffer *wl) {
    (void)wl;
    ((struct buffer *)data)->busy = 0;
    // The skipped draw asked for no frame callback, so without this call the animation would stop
    // for good.
    if (waiting_for_buffer) draw();
}
static const struct wl_buffer_listener buffer_listener = {buffer_release};

static void make_buffers(void) {
    // At 1920x1080 one picture takes 8294400 bytes, and the three share a single file of 24883200
    // bytes, each starting at a multiple of that size.
    const size_t one = (size_t)width * height * 4;
    int fd = memfd_create("colour-window", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, (off_t)(one * BUFFERS)) < 0) exit(1);
    uint8_t *memory = mmap(NULL, one * BUFFERS, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) exit(1);
    struct wl_shm_pool *pool = wl_shm_create_pool(shm, fd, (int32_t)(one * BUFFERS));
    // The pool request carries its own duplicate of the descriptor and the mapping doesn't need it
    // either, so it can go at once.
    close(fd);
    for (int i = 0; i < BUFFERS; i++) {
        buffers[i].pixels = (uint32_t *)(memory + one * i);
        // No phase equals -1, so the first draw into each buffer paints the whole picture.
        buffers[i].phase = -1;
        buffers[i].wl = wl_shm_pool_create_buffer(pool, (int32_t)(one * i), width, height,
                                                  width * 4, WL_SHM_FORMAT_XRGB8888);
        wl_buffer_add_listener(buffers[i].wl, &buffer_listener, &buffers[i]);
    }
    // The buffers keep the pool's memory alive after the pool object is gone.
    wl_shm_pool_destroy(pool);
}

static int current_phase(void) {
    if (still) return 0;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The comparison takes a second off when the nanoseconds have not yet caught up, so only whole
    // seconds count: from 10.8 to 12.3 gives 2 - 1 = 1, the second colour.
    return (int)((now.tv_sec - start.tv_sec) - (now.tv_nsec < start.tv_nsec)) % 3;
}

static void fill(uint32_t *pixels, int left, int top, int w, int h, uint32_t colour) {
    for (int y = top; y < top + h; y++)
        for (int x = left; x < left + w; x++) pixels[(size_t)y * width + x] = colour | 0xFF000000u;
}

static void frame_done(void *data, struct wl_callback *callback, uint32_t time) {
    (void)data;
    (void)time;
    wl_callback_destroy(callback);
    // The first callback starts the clock and reports the window. The flush is needed because
    // output to a pipe is otherwise held back.
    if (!shown) {
        shown = 1;
        clock_gettime(CLOCK_MONOTONIC, &start);
        printf("shown\n");
        fflush(stdout);
    }
    if (!still) draw();
}
static const struct wl_callback_listener frame_listener = {frame_done};

static void draw(void) {
    struct buffer *buffer = NULL;
    for (int i = 0; i < BUFFERS && !buffer; i++)
        if (!buffers[i].busy) buffer = &buffers[i];
    waiting_for_buffer = !buffer;
    if (!buffer) return; /* drawn when the compositor gives a buffer back */
    const int phase = current_phase();
    const uint32_t background = BackgroundColours[phase];
    // A buffer keeps its old picture, so the costly full repaint is done only when its background
    // is out of date; otherwise the corner is enough.
    if (buffer->phase != phase) {
        fill(buffer->pixels, 0, 0, width, height, background);
        fill(buffer->pixels, width / 3, height / 3, width / 3, height / 3, BlockColour);
        wl_surface_damage_buffer(surface, 0, 0, width, height);
        buffer->phase = phase;
    } else {
        wl_surface_damage_buffer(surface, 0, 0, CORNER, CORNER);
    }
    // Wipes the square this buffer held from its earlier use.
    fill(buffer->pixels, 0, 0, CORNER, CORNER, background);
    // The square steps 4 pixels a frame: 0, 4, up to 44, then 0 again at frame 12. Its right edge
    // reaches at most 60, inside the corner.
    if (!still) fill(buffer->pixels, (int)(frame_number * 4 % (CORNER - 16)), 24, 16, 16, 0xFFFFFF);
    frame_number++;
    buffer->busy = 1;
    wl_surface_attach(surface, buffer->wl, 0, 0);
    // The callback request belongs to the pending surface state, so it must come before the
    // commit.
    struct wl_callback *callback = wl_surface_frame(surface);
    wl_callback_add_listener(callback, &frame_listener, NULL);
    wl_surface_commit(surface);
}

static void ping(void *data, struct xdg_wm_base *base, uint32_t serial) {
    (void)data;
    xdg_wm_base_pong(base, serial);
}
static const struct xdg_wm_base_listener wm_base_listener = {ping};

static void surface_configure(void *data, struct xdg_surface *xdg_surface, uint32_t serial) {
    (void)data;
    xdg_surface_ack_configure(xdg_surface, serial);
    // Later configure events are only acknowledged: buffers are made once, at the size known now.
    if (configured) return;
    configured = 1;
    make_buffers();
    draw();
}
static const struct xdg_surface_listener surface_listener = {surface_configure};

static void toplevel_configure(void *data, struct xdg_toplevel *toplevel, int32_t w, int32_t h,
                               struct wl_array *states) {
    (void)data;
    (void)toplevel;
    (void)states;
    // This event comes before the surface's configure, so the size is in place for make_buffers.
    // Zero leaves the choice to the client, and main's default stays.
    if (!configured && w > 0 && h > 0) width = w, height = h;
}
static void toplevel_close(void *data, struct xdg_toplevel *toplevel) {
    (void)data;
    (void)toplevel;
    exit(0);
}
/* Bound at version 1: the later events never come. */
static const struct xdg_toplevel_listener toplevel_listener = {.configure = toplevel_configure,
                                                               .close = toplevel_close};

static void global(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                   uint32_t version) {
    (void)data;
    (void)version;
    if (strcmp(interface, wl_compositor_interface.name) == 0)
        compositor = wl_registry_bind(registry, name, &wl_compositor_interface, 4);
    else if (strcmp(interface, wl_shm_interface.name) == 0)
        shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
    else if (strcmp(interface, xdg_wm_base_interface.name) == 0)
        wm_base = wl_registry_bind(registry, name, &xdg_wm_base_interface, 1);
}
static void global_remove(void *data, struct wl_registry *registry, uint32_t name) {
    (void)data;
    (void)registry;
    (void)name;
}
static const struct wl_registry_listener registry_listener = {global, global_remove};

int main(int argc, char **argv) {
    still = argc > 1 && strcmp(argv[1], "still") == 0;
    struct wl_display *display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "colour_window: no Wayland display\n");
        return 1;
    }
    wl_registry_add_listener(wl_display_get_registry(display), &registry_listener, NULL);
    // Waits until the registry has announced its globals; before that the three pointers are still
    // null.
    wl_display_roundtrip(display);
    if (!compositor || !shm || !wm_base) {
        fprintf(stderr, "colour_window: the compositor lacks wl_shm or xdg_wm_base\n");
        return 1;
    }
    xdg_wm_base_add_listener(wm_base, &wm_base_listener, NULL);
    width = 1920, height = 1080;
    surface = wl_compositor_create_surface(compositor);
    struct xdg_surface *xdg_surface = xdg_wm_base_get_xdg_surface(wm_base, surface);
    xdg_surface_add_listener(xdg_surface, &surface_listener, NULL);
    struct xdg_toplevel *toplevel = xdg_surface_get_toplevel(xdg_surface);
    xdg_toplevel_add_listener(toplevel, &toplevel_listener, NULL);
    xdg_toplevel_set_title(toplevel, "vidmora-colour-window");
    xdg_toplevel_set_fullscreen(toplevel, NULL);
    // A commit without a buffer asks for the first configure event; a buffer may be attached only
    // after that one is acknowledged.
    wl_surface_commit(surface);
    while (wl_display_dispatch(display) != -1) {
    }
    return 0;
}
