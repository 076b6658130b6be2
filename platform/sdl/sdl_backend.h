// What the SDL2 backend's video half (windows, events, boxes) and display half (window surface
// or renderer, paced presentation) tell each other, and what its tests may look at.
#pragma once

#include <string>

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

// Display faults, asked of X11 and Wayland directly (sdl_x11.cpp, sdl_wayland.cpp).

// Called by the video half before it lets SDL's Wayland driver start: connects to the
// compositor SDL would use and makes sure it offers a seat (SDL 2.26 crashes without one).
// False, with a line's worth in why, when the compositor is absent, fails or has no seat.
bool BACKEND_SdlWaylandUsable(std::string* why);

// Called by the video half when SDL reports a quit: true when it came because the window's
// Wayland connection broke (SDL 2.26 says so only as a quit). False on other drivers.
bool BACKEND_SdlWaylandLost(SDL_Window* window);

// Called by the video half for each window it made or shows: on X11 from now on a lost
// connection ends the process with a line on standard error (exit 1), and the window errors
// that follow the window being destroyed by another client no longer end it. Does nothing
// elsewhere.
void BACKEND_SdlX11Watch(SDL_Window* window);

// Called by the video half just before it destroys a watched window itself.
void BACKEND_SdlX11Forget(SDL_Window* window);

// Called by the video half with each SDL_SYSWMEVENT: notes a watched window destroyed.
void BACKEND_SdlX11Event(const SDL_SysWMmsg* message);

// Called by the video half at the end of each pump, once the queued events are seen: a window
// error that turned out to be about none of the watched windows is handled as X11 would
// (which ends the process with X11's report).
void BACKEND_SdlX11Settle();

// Called by the video half as it pumps: a watched window that someone else destroyed, once
// each; null when there is none. The window stays the video half's to destroy.
SDL_Window* BACKEND_SdlX11TakeGone();

// Where a frame of width x height goes in an output of out_width x out_height real pixels:
// where the scale mode in force puts it (fit by default: the largest centred area that keeps
// the frame's shape); empty when either size is. The one place the destination is decided,
// for both present paths.
SDL_Rect BACKEND_SdlFrameArea(int out_width, int out_height, int width, int height);

// Whether frames go into SDL's window surface (true) or through a renderer. For tests.
bool BACKEND_SdlUsesWindowSurface();

// The rectangles of the window surface the last present sent, in surface pixels; *rects
// points into the display half's own storage until the next present. 0 in the renderer path.
// For tests.
int BACKEND_SdlSentRects(const SDL_Rect** rects);

// Called by the display half before it makes any renderer for a window: true when the window
// is on an X server whose OpenGL could only be drawn by the CPU (no direct rendering, as on a
// virtual X server). False on any other driver.
bool BACKEND_SdlX11DrawsGlInSoftware(SDL_Window* window);

// Called when where the frame goes changed (the scale mode): the window-surface path draws
// its bars and the whole frame again at the next present or redraw.
void BACKEND_SdlLayoutChanged();

// The frame the last flip showed, exact as the program drew it (words 0x00RRGGBB, rows pitch
// bytes apart), for screenshots; it stays valid until the next flip. False when none is
// shown: none yet, or the surfaces were lost since.
bool BACKEND_SdlShownFrame(const void** pixels, int* pitch, int* width, int* height);

// Called by the display half for the program's window: true when it is on an X server with
// no window manager (none announces itself on the root window), where full screen means no
// more than a window over the whole display. False on any other driver.
bool BACKEND_SdlX11WithoutWindowManager(SDL_Window* window);
