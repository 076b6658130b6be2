// The choice of present path, made once per window: every probe that decides it is here.
#pragma once

#include <SDL.h>

#include "platform/sdl/sdl_path.h"

// Called by the device just before the backend makes a window: the flags the path to be
// chosen needs the window made with (on Wayland where OpenGL would be drawn by the CPU,
// SDL_WINDOW_VULKAN with SDL's Vulkan library set to the stand-in: no EGL surface), else 0.
Uint32 CHOOSE_WindowFlags();

// Called by the device right after window was made, still hidden: the row of the path that
// shows it, already open on it (PATH_Row::open succeeded), or null when no path can (said
// on standard error once; a display whose pixels no path draws is not tried again).
//   - a renderer named in SDL_RENDER_DRIVER: that renderer;
//   - on Wayland, a window made for them: wl_shm buffers of our own (WLP_Row);
//   - where the display's pixels are 32-bit xRGB and OpenGL would be drawn by the CPU (no
//     GPU render node, an X server without direct rendering; known before any OpenGL context
//     is made, so Mesa is never loaded for nothing), and on the drivers that show nothing:
//     on X11 shared images of our own where the server takes them (XSP_Row), else SDL's
//     window surface (SURF_Row);
//   - a display of 8 bits a pixel or fewer, or of indexed colours: none, said;
//   - at 15 or 16 bits where OpenGL would be drawn by the CPU: SDL's software renderer,
//     which converts paced by the pacer (REND_Row);
//   - else a renderer (REND_Row), given up on X11 for the CPU's path when it turns out to be
//     OpenGL drawn by the CPU after all. At another depth a renderer converts.
const PATH_Row* CHOOSE_Row(SDL_Window* window);
