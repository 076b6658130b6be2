// The Wayland shared-memory present path's row: platform/wayland/wayland_present.h on the
// SDL window's native handles, for a window made without GL (CHOOSE_WindowFlags).
#pragma once

#include "platform/sdl/sdl_path.h"

// The path's row (sdl_path.h). Its open refuses a window not made with SDL_WINDOW_VULKAN (the
// stand-in's way to a window without EGL); a lost compositor ends the process with the
// display-loss exit (WAYLAND_EndOnLost). No fallback.
const PATH_Row* WLP_Row();
