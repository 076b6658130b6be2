// The Wayland shared-memory present: frames scaled on the CPU into wl_shm buffers of our own
// (wayland_buffers.h) on a wl_display* and a wl_surface*, with no GL or EGL loaded. A lost
// compositor is answered as LOST; the caller ends the process.
#pragma once

#include <cstddef>
#include <cstdint>

struct wl_display;
struct wl_surface;

// The caller's pacing: the refresh period (the overlays' scale of time). The compositor's
// frame callbacks pace the frames themselves.
struct WLPRES_Pacing {
    std::int64_t (*period_ns)();
};

// The window as the caller sees it at a present: its size in surface units and in pixels,
// and its state (full screen, maximised: any bits, compared only) which the compositor
// applies only with a commit of the window's own surface.
struct WLPRES_Window {
    int width;
    int height;
    int pixels_wide;
    int pixels_high;
    unsigned state;
};

// Opens the present on surface (a window made without an EGL surface, still hidden, whose
// surface nothing else attaches buffers to): true when the compositor gives what it needs.
// False, said on standard error, leaves nothing open. Drops any open before.
bool WLPRES_Open(wl_display* display, wl_surface* surface, WLPRES_Pacing pacing);

// Takes width x height frames from now on. False for an empty size.
bool WLPRES_Prepare(int width, int height);

// Where the frame goes changed (the scale mode) or the window was hidden (its surface's
// contents are then dropped): the next present or redraw lays the buffers out afresh.
void WLPRES_Forget();

enum class WLPRES_Result {
    SHOWN,      // committed to the compositor
    SKIPPED,    // the compositor gave no buffer in time; nothing lost, the next frame goes on
    FAILED,     // the window's sizes do not fit its scale: said once
    NO_MEMORY,  // the window's buffers cannot be had (a memory or file-size limit): said once
    LOST,       // the connection to the compositor broke
};

// Shows a frame (words 0x00RRGGBB, rows pitch bytes apart, the prepared size): waits for the
// compositor's frame callback, writes the rows that differ from previous (the frame the last
// SHOWN or SKIPPED present was given, left as it was, same pitch; null when none) and those
// the free buffer is behind by, scaled where the frame is, the overlays over them, and commits
// with only the changed rows damaged. *taken turns true once the frame is in a buffer.
WLPRES_Result WLPRES_Present(const WLPRES_Window& window, const void* pixels, int pitch,
                             const void* previous, bool* taken);

// Shows shown (the frame the last flip showed, or null) again, unpaced, when the buffers were
// laid out afresh or an overlay changed since. SHOWN when there was nothing to do.
WLPRES_Result WLPRES_Redraw(const WLPRES_Window& window, const void* shown, int shown_pitch);

// The flip chain's two buffers (rows rows of stride bytes, for the prepared frames), called
// when the chain is built, after WLPRES_Prepare: memory the compositor can read as it is, so that
// a frame that fits the window 1:1 with no overlay over it is shown without a copy (recognised
// by its address at a present). Valid until the next call, WLPRES_Close included. False: the
// caller allocates them itself.
bool WLPRES_ChainMemory(std::size_t stride, int rows, unsigned char* buffers[2]);

// Before the window goes or the caller leaves the present.
void WLPRES_Close();

// The window's size in pixels the buffers were last laid out for, 0 x 0 before.
void WLPRES_Size(int* width, int* height);
