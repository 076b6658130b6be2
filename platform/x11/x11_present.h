// The X11 shared-memory present: frames put into a window from shared images of our own
// (MIT-SHM, x11_images.h), on a Display* and a window id; the pacing comes from the caller.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/x11/x11_images.h"

// The caller's pacing: wait sleeps to the next flip's deadline, period_ns is the refresh
// period (the overlays' scale of time).
struct X11PRES_Pacing {
    void (*wait)();
    std::int64_t (*period_ns)();
};

// Opens the present on window of display (still unmapped): true when the display and the
// window's visual take shared images of our words (x11_images.h); the present then puts
// frames into the window and nothing else may draw into it. False, saying nothing, leaves
// nothing open. Drops any open before.
bool X11PRES_Open(Display* display, unsigned long window, X11PRES_Pacing pacing);

// Takes width x height frames from now on. False for an empty size.
bool X11PRES_Prepare(int width, int height);

// Where the frame goes changed (the scale mode), or the window was exposed: the next present
// or redraw sends the whole frame (and, after a layout change, clears the bars).
void X11PRES_Forget();

// The flip chain's two buffers as shared images: rows rows of stride bytes each, in
// buffers. Frees the ones made before (the chain no longer uses them). False when the present
// is not open or the images cannot be had: the caller then allocates. The images outlive
// X11PRES_Close, as the chain outlives the present; a frame in one of them is put from where
// it lies (X11PRES_Present recognises it by its address).
bool X11PRES_ChainMemory(std::size_t stride, int rows, unsigned char* buffers[2]);

// Shows a frame (words 0x00RRGGBB, rows pitch bytes apart, the prepared size) in a window of
// window_width x window_height pixels: the rows that differ from previous (the frame the last
// successful present was given, left as it was, same pitch: the flip chain's front buffer;
// null when none) are put, straight from the frame's own shared image at 1:1, scaled through
// a strip otherwise; the overlays after them, each from a small image of its own; after the
// pacing's wait, and waits until the server has read them all. A window with no room for the
// frame (a size change under way) shows nothing and counts as shown. *taken turns true once
// the frame is shown. False when shared memory or memory ran out, or the server refused a
// shared image (said once): the caller then shows its frames otherwise.
bool X11PRES_Present(int window_width, int window_height, const void* pixels, int pitch,
                     const void* previous, bool* taken);

// Shows shown (the frame the last flip showed, or null) again whole, unpaced.
void X11PRES_Redraw(int window_width, int window_height, const void* shown, int shown_pitch);

// Before the window goes or the caller leaves the present: frees the strip and the overlays'
// images.
void X11PRES_Close();

// The window's size in pixels last laid out for, 0 x 0 before.
void X11PRES_Size(int* width, int* height);
