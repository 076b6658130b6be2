// The X11 shared-memory present path: frames put from shared images of our own (MIT-SHM).
#pragma once

#include <cstddef>

#include <SDL.h>

#include "platform/base_types.h"

// Called by the device as it chooses the path for window (made by SDL's x11 driver, still
// hidden): true when the display and the window's visual take shared images of our words
// (sdl_xshm.h); the path then puts frames into the window and SDL draws nothing into it.
// False, saying nothing, sends the device to the window surface. Drops any open before.
bool XSP_Open(SDL_Window* window);

// Whether XSP_Open has succeeded and XSP_Close not come since.
bool XSP_IsOpen();

// Called by the device when the frame's size is set: takes width x height frames from now on.
// False for an empty size.
bool XSP_Prepare(int width, int height);

// Called when where the frame goes changed (the scale mode), or the window was exposed: the
// next present or redraw sends the whole frame (and, after a layout change, clears the bars).
void XSP_Forget();

// The flip chain's two buffers as shared images, for BACKEND_ChainMemory: rows rows of stride
// bytes each. Frees the ones made before (the chain no longer uses them). False when the path
// is not open or the images cannot be had: the shared code then allocates. The images outlive
// XSP_Close, as the chain outlives the path.
bool XSP_ChainMemory(std::size_t stride, DWORD rows, BYTE* buffers[2]);

enum class XSP_Result {
    SHOWN,   // put into the window, and read by the server
    FAILED,  // no shared memory for the strip or an overlay, no memory, or an X error: said once
};

// Shows a frame (words 0x00RRGGBB, rows pitch bytes apart, the prepared size): the rows that
// differ from previous (the frame the last SHOWN present was given, left as it was, same
// pitch: the flip chain's front buffer; null when none) are put, straight from the frame's own
// shared image at 1:1, scaled through the strip otherwise; the overlays after them, each from
// a small image of its own; after the pacer's wait, and waits until the server has read them
// all. A window with no room for the frame (a size change under way) shows nothing and counts
// as SHOWN. *taken turns true once the frame is shown. Called by the device.
XSP_Result XSP_Present(SDL_Window* window, const void* pixels, int pitch, const void* previous,
                       bool* taken);

// Shows shown (the frame the last flip showed, or null) again whole, unpaced. Called by the
// device's redraw.
void XSP_Redraw(SDL_Window* window, const void* shown, int shown_pitch);

// Called by the device before SDL destroys the window or when it leaves the path: frees the
// strip and the overlays' images.
void XSP_Close();

// The window's size in pixels the path last laid out for, for the --verbose line.
void XSP_Size(int* width, int* height);
