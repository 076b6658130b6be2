// The native handles under an SDL window, for the rooms that talk to X11 or Wayland
// themselves (platform/x11/, platform/wayland/) and know nothing of SDL.
#pragma once

#include <SDL.h>

// Declared as Xlib and libwayland declare them: this header brings neither library's macros.
typedef struct _XDisplay Display;
struct wl_display;
struct wl_surface;

struct NATIVE_X11 {
    Display* display;
    unsigned long window;  // the X window id
};

// The X display and window of window; false (*x11 untouched) when it is null or not on SDL's
// x11 driver. The handles stay SDL's and live as long as the window.
bool NATIVE_X11Of(SDL_Window* window, NATIVE_X11* x11);

struct NATIVE_Wayland {
    wl_display* display;
    wl_surface* surface;
};

// The Wayland display and surface of window; false (*wayland untouched) when it is null or
// not on SDL's wayland driver. The handles stay SDL's and live as long as the window.
bool NATIVE_WaylandOf(SDL_Window* window, NATIVE_Wayland* wayland);
