// The SDL2 backend's display device: the row of the present path chosen once per window
// (sdl_path.h, sdl_choose.h), the frame's size, lost state, the frame last shown and redraws.
#pragma once

#include <cstddef>

#include <SDL.h>

#include "platform/base_types.h"

// The device hooks of platform/backend.h, as the backend's glue forwards them.
HRESULT DEV_CreateDevice();
HRESULT DEV_SetCooperativeLevel(HWND hwnd, DWORD flags);
HRESULT DEV_SetDisplayMode(DWORD width, DWORD height);
LONG DEV_SurfacePitch(DWORD row_bytes);
HRESULT DEV_Restore();

// Shows a frame on the path in force, paced. DD_OK (the frame is then the one shown),
// DDERR_SURFACELOST, DDERR_INVALIDPARAMS for a frame not of the mode's size, DDERR_GENERIC.
HRESULT DEV_Present(const void* pixels, LONG pitch, DWORD width, DWORD height);

// Called by the backend just before it makes a window: the flags the present path needs the
// window made with (CHOOSE_WindowFlags), else 0.
Uint32 DEV_WindowFlags();

// Called by the backend right after it made a window, while the window is still hidden: the
// present path is chosen now, because a GL renderer makes SDL remake the window, which would
// drop the keyboard focus of a shown one. When that fails the cooperative level tries again
// and reports it.
void DEV_WindowMade(SDL_Window* window);

// Called by the backend just before it destroys an SDL window: drops the path drawing into it.
void DEV_WindowGone(SDL_Window* window);

// Called by the backend right after it showed or hid window.
void DEV_WindowShown(SDL_Window* window, bool visible);

// Called by the event pump when the renderer's resources went away: marks the surfaces lost
// so that the primary's Restore rebuilds them.
void DEV_RenderReset();

// Shows the last frame again, unpaced: called when the window's contents were damaged while
// no frames are being shown, and after a desktop key changed how the frame is shown.
void DEV_Redraw();

// Called when where the frame goes changed (the scale mode): the path draws its bars and the
// whole frame again at the next present or redraw.
void DEV_LayoutChanged();

// Called by the event pump when the window's contents were exposed: a path whose frames the
// server paints over there (X11 shared images) sends the next one whole.
void DEV_Exposed();

// The device hook for BACKEND_ChainMemory, called when the flip chain is built (after the
// window's path was opened): the path's chain_memory, where it has one (X11 shared images:
// the server then reads each frame where the program drew it, and the path recognises it by
// its address); false everywhere else, and the shared code allocates.
bool DEV_ChainMemory(std::size_t stride, DWORD rows, BYTE* buffers[2]);

// The frame the last flip showed, exact as the program drew it (words 0x00RRGGBB, rows pitch
// bytes apart), for screenshots; it stays valid until the next flip. False when none is
// shown: none yet, or the surfaces were lost since.
bool DEV_ShownFrame(const void** pixels, int* pitch, int* width, int* height);

// What the path in force shows, for the --verbose line: its name ("window surface", the
// renderer's, "wl_shm" or "xshm"), whether vsync (or the compositor) paces it, and its output
// and the frame's sizes in pixels.
struct DEV_Description {
    const char* name;
    bool vsync;
    int out_width;
    int out_height;
    int frame_width;
    int frame_height;
};
DEV_Description DEV_Describe();

// Whether frames go into SDL's window surface (true) or through a renderer; the window
// surface's rectangles the last present sent (0 in the renderer path), *rects valid until the
// next present. For tests.
bool DEV_UsesWindowSurface();
int DEV_SentRects(const SDL_Rect** rects);
