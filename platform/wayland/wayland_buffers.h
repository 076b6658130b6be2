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
// or, where the program's frame fits the buffers 1:1 and nothing goes over it, its own buffer
// of the flip chain (WLBUF_ChainMemory) is shown as it is, no copy made:
//   WLBUF_CommitChain - shows it, damaging only the rows that changed
//   WLBUF_FreeChain   - the chain's other buffer out of the compositor's hands before the
//                       program draws into it
// WLBUF_LOST from any of them means the compositor is gone: the module never retries, and the
// backend ends the process with its display-loss exit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/desktop/scale.h"

struct wl_display;
struct wl_surface;

enum WLBUF_Status {
    WLBUF_READY,    // go on
    WLBUF_TIMEOUT,  // nothing came in time (a hidden surface gets no frame callbacks)
    WLBUF_LOST,     // the connection to the compositor broke
    WLBUF_UNSEEN,   // committed, but frames have gone unanswered too long: see WLBUF_Commit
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
// done when nothing changed. MISFIT when the sizes do not fit (every size and the frame's corner
// must be multiples of scale), NO_MEMORY when the buffers' memory cannot be had (a memory or
// file-size limit), both with why; no buffer is then handed out.
enum WLBUF_Layout { WLBUF_LAID_OUT, WLBUF_MISFIT, WLBUF_NO_MEMORY };
WLBUF_Layout WLBUF_Configure(int width, int height, int scale, SCALE_Rect frame,
                             std::uint32_t bar_pixel, std::string* why);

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
// commit after WLBUF_Configure); asks for the next frame callback and flushes. UNSEEN (the
// frame committed all the same) when commits have gone on for WLBUF_UNSEEN_MS, then twice as
// long each time, with no frame callback: the compositor does not show the surface. The caller
// then calls WLBUF_Remake while its window is shown.
WLBUF_Status WLBUF_Commit(int damage_top, int damage_bottom);

// How long a shown surface may go without frame callbacks before WLBUF_Commit says UNSEEN.
constexpr int WLBUF_UNSEEN_MS = 300;

// Called by the device after WLBUF_Commit said UNSEEN: drops the buffers as WLBUF_Reset does and
// makes our subsurface anew, so that the compositor maps it afresh with the next
// WLBUF_Configure and commit. False when the compositor is gone.
bool WLBUF_Remake();

// Called by the device before SDL destroys the window, or when it leaves this path: drops
// the subsurface, the buffers and the queue; SDL's surface keeps the black backdrop. The flip
// chain's memory stays.
void WLBUF_Close();

// The flip chain's memory, for frames shown without a copy where they fit the buffers 1:1.
// Each of the two buffers the program draws at is a shared-memory file of our own, which the
// compositor reads as it reads the module's own buffers.
//
// Called by the device when the flip chain is built: two buffers of rows rows, stride bytes
// apart, holding width x rows frames (0x00RRGGBB words), into buffers[0] and buffers[1]. They
// stay valid until the next call (which drops them) or the process ends, WLBUF_Close included.
// False, with nothing handed out, when the memory cannot be had or the sizes make no frame.
bool WLBUF_ChainMemory(int width, int rows, std::size_t stride, unsigned char* buffers[2]);

// Which of the chain's buffers pixels is (0 or 1), -1 when it is no chain buffer.
int WLBUF_ChainIndex(const void* pixels);

// Whether chain buffer which, rows pitch bytes apart, can be shown as it is: it is the size the
// last WLBUF_Configure gave the buffers and pitch is its stride.
bool WLBUF_ChainFits(int which, int pitch);

// Shows chain buffer which (WLBUF_ChainFits holds) as WLBUF_Commit shows the buffer of a
// WLBUF_Begin, with the same damage rules and answers; no WLBUF_Begin goes before it. The
// module's own buffers fall behind by the damaged rows. The compositor holds the buffer from
// now on: the caller makes sure with WLBUF_FreeChain before the program draws into it again.
WLBUF_Status WLBUF_CommitChain(int which, int damage_top, int damage_bottom);

// Called by the device before the program draws into chain buffer which (after each frame, for
// the buffer the flip hands back): returns once the compositor no longer reads it. Waits up to
// timeout_ms for the compositor to let it go; past that, its memory is moved under the same
// address onto a free file holding a copy of it, so that the program never writes into what the
// compositor shows. LOST when the compositor is gone.
WLBUF_Status WLBUF_FreeChain(int which, int timeout_ms);
