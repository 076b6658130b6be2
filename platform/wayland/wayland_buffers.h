// Frames shown on a Wayland surface from shared-memory buffers of our own: no GL, no EGL.
//
// The frame goes on a subsurface of our own over SDL's surface, which holds a black backdrop
// attached once: SDL 2.26 damages its whole surface after every frame callback, which would
// make each commit on it repaint everything. The bars are the backdrop, never drawn per frame.
//
// The present (wayland_present.h) takes the wl_display and wl_surface of a window made without
// an EGL surface (see wayland_nogl_stub.cpp) and per frame:
//   WLBUF_WaitFrame  - paced by the compositor's frame callbacks, with a timeout
//   WLBUF_Begin      - the free buffer (the frame rectangle's size), and which of its rows
//                      must be written (the caller scales its changed rows and those into it)
//   WLBUF_Commit     - shows it, damaging only the rows that changed
// WLBUF_LOST from any of them means the compositor is gone: the module never retries, and the
// backend ends the process with its display-loss exit.
#pragma once

#include <cstdint>
#include <string>

#include "platform/desktop/scale.h"

struct wl_display;
struct wl_surface;

enum WLBUF_Status {
    WLBUF_READY,    // go on
    WLBUF_TIMEOUT,  // nothing came in time (a hidden surface gets no frame callbacks)
    WLBUF_LOST,     // the connection to the compositor broke
};

// The buffer handed out by WLBUF_Begin, valid until WLBUF_Commit or WLBUF_Configure: the
// frame rectangle's width x height pixels, 0x00RRGGBB words, rows pitch bytes apart. Its rows
// [stale_top, stale_bottom) still hold an older frame and must be written, with the frame's
// changed rows, before the commit.
struct WLBUF_Target {
    std::uint32_t* pixels = nullptr;
    int pitch = 0;
    int width = 0;
    int height = 0;
    int stale_top = 0;
    int stale_bottom = 0;
};

// Called once by the device for a window whose surface nothing else attaches buffers to.
// Binds what it needs on an event queue of the module's own, so that SDL's event pump never
// runs its callbacks, and puts its subsurface over surface (which takes no input: pointer
// events stay SDL's). The display and surface stay SDL's. False, with the reason in why, when
// the compositor offers no wl_shm or subsurfaces, does not answer in timeout_ms or is gone.
bool WLBUF_Open(wl_display* display, wl_surface* surface, int timeout_ms, std::string* why);

// Called after WLBUF_Open once the window is shown (SDL_ShowWindow returns after the
// compositor's first configure: a buffer before that is a protocol error), and whenever the
// window's size in pixels or its output's scale changed: the window is width x height pixels at
// buffer scale `scale` (SDL sets the same on a window made with SDL_WINDOW_ALLOW_HIGHDPI), the
// frame is shown in the rectangle frame and the rest is bar_pixel (black costs no memory of ours:
// the backdrop is never written). The next commit shows the new backdrop with the frame. Nothing is
// done when nothing changed. False, with why, when the sizes do not fit (every size and the frame's
// corner must be multiples of scale) or no memory can be had; no buffer is then handed out.
bool WLBUF_Configure(int width, int height, int scale, SCALE_Rect frame, std::uint32_t bar_pixel,
                     std::string* why);

// Called by the device when it hides the window: SDL then drops the surface's contents and
// role, so the buffers and backdrop go too, and the next WLBUF_Configure (once shown again)
// makes them anew.
void WLBUF_Reset();

// Called by the device before drawing a frame: returns READY at once when the compositor
// asked for a frame since the last commit (or nothing was committed yet), otherwise waits up
// to timeout_ms for that on the connection's socket, reading (never dispatching) SDL's events
// on the way. TIMEOUT lets the caller go on with a pacer of its own.
WLBUF_Status WLBUF_WaitFrame(int timeout_ms);

// The free buffer to draw into; when the compositor holds both, a third is made, and when it
// holds three, waits up to timeout_ms for one. READY fills *target.
WLBUF_Status WLBUF_Begin(WLBUF_Target* target, int timeout_ms);

// Shows the buffer of the last WLBUF_Begin. Its rows [damage_top, damage_bottom) are the ones
// that differ from the frame committed before (the whole buffer is damaged on the first
// commit after WLBUF_Configure); asks for the next frame callback and flushes.
WLBUF_Status WLBUF_Commit(int damage_top, int damage_bottom);

// Called by the device before SDL destroys the window, or when it leaves this path: drops
// the subsurface, the buffers and the queue; SDL's surface keeps the black backdrop.
void WLBUF_Close();
