// What the SDL2 backend's video half (windows, events, boxes) and display half (renderer,
// texture, paced presentation) tell each other, and what its tests may look at.
#pragma once

#include <SDL.h>

#include "platform/base_types.h"

// Starts SDL's video on the display the user has (or the driver named in SDL_VIDEODRIVER)
// once; true while it is running. Called by every hook that needs a display.
bool BACKEND_SdlVideoReady();

// The SDL window made for a live layer window, null for any other handle. The window is the
// layer's: callers never destroy it.
SDL_Window* BACKEND_SdlWindow(HWND hwnd);

// Writes "<what>: <SDL's reason>" on one line to standard error; what says what failed.
void BACKEND_SdlReportFailure(const char* what);

// Called by the video half right after it made a window, while the window is still hidden:
// the renderer is made now, because a GL renderer makes SDL remake the window, which would
// drop the keyboard focus of a shown one. When that fails the device's set-up tries again
// and reports it.
void BACKEND_SdlWindowMade(SDL_Window* window);

// Called by the video half just before it destroys an SDL window: drops the renderer and
// texture that draw into it.
void BACKEND_SdlWindowGone(SDL_Window* window);

// Called by the video half when the renderer's resources went away: marks the surfaces lost
// so that the primary's Restore rebuilds them.
void BACKEND_SdlRenderReset();

// Called by the video half when the window's contents were damaged while no frames are being
// shown: shows the last frame again, unpaced.
void BACKEND_SdlRedraw();

// Called before a message box shows: on X11 without a window manager nobody moves the
// keyboard to a new window, and SDL gave it to ours explicitly when the window was shown.
// When the window has the keyboard, handing it back to the pointer lets the user point at
// the box and answer it; a window manager focuses the box itself anyway.
void BACKEND_SdlFocusToPointer(SDL_Window* window);

// How the display half shows frames: true while the renderer's own vsync paces the flips,
// false when the backend's deadline pacer does. For tests and benchmarks.
bool BACKEND_SdlRealVsync();

// The pacer's rate in frames per second: the display's refresh rate, 60 when it reports none.
int BACKEND_SdlRefreshRate();

// The frame the last flip showed, exact as the program drew it (words 0x00RRGGBB, rows pitch
// bytes apart), for screenshots; it stays valid until the next flip. False when none is
// shown: none yet, or the surfaces were lost since.
bool BACKEND_SdlShownFrame(const void** pixels, int* pitch, int* width, int* height);
