// The Wayland shared-memory present path: frames scaled on the CPU into wl_shm buffers of our
// own (sdl_wlshm.h), where nothing would draw on a GPU anyway, with no GL or EGL loaded.
#pragma once

#include <SDL.h>

// Called by the device before the backend makes a window: SDL_WINDOW_VULKAN, with SDL's Vulkan
// library set to the stand-in, when this path is to show it (Wayland, no renderer named in
// SDL_RENDER_DRIVER, OpenGL that only the CPU would draw, the stand-in installed); else 0 and
// the window gets a renderer.
Uint32 WLP_WindowFlags();

// Called by the device as it chooses the path for window (still hidden): true when the window
// was made for this path and the compositor gives what it needs; the path then owns the
// window's Wayland surface. False sends the device to the renderer. Drops any open before.
bool WLP_Open(SDL_Window* window);

// Whether WLP_Open has succeeded and WLP_Close not come since.
bool WLP_IsOpen();

// Called by the device when the frame's size is set: takes width x height frames from now on.
// False for an empty size.
bool WLP_Prepare(int width, int height);

// Called when where the frame goes changed (the scale mode) or the window was hidden (SDL then
// drops the surface's contents): the next present or redraw lays the buffers out afresh.
void WLP_Forget();

enum class WLP_Result {
    SHOWN,    // committed to the compositor
    SKIPPED,  // the compositor gave no buffer in time; nothing lost, the next frame goes on
    FAILED,   // the window's sizes do not fit its scale, or no memory: said once
};

// Shows a frame (words 0x00RRGGBB, rows pitch bytes apart, the prepared size): waits for the
// compositor's frame callback, writes the rows that differ from previous (the frame the last
// SHOWN or SKIPPED present was given, left as it was, same pitch; null when none) and those
// the free buffer is behind by, scaled where the frame is, the graph over them, and commits
// with only the changed rows damaged. *taken turns true once the frame is in a buffer. A lost
// compositor ends the process with the display-loss exit. Called by the device.
WLP_Result WLP_Present(SDL_Window* window, const void* pixels, int pitch, const void* previous,
                       bool* taken);

// Shows shown (the frame the last flip showed, or null) again, unpaced, when the buffers were
// laid out afresh or an overlay changed since. Called by the device's redraw.
void WLP_Redraw(SDL_Window* window, const void* shown, int shown_pitch);

// Called by the device before SDL destroys the window or when it leaves the path.
void WLP_Close();

// The window's size in pixels the buffers were last laid out for, for the --verbose line.
void WLP_Size(int* width, int* height);
