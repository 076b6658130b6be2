// The X11 shared-memory present path's row: platform/x11/x11_present.h on the SDL window's
// native handles, paced by the backend's pacer.
#pragma once

#include "platform/sdl/sdl_path.h"

// The path's row (sdl_path.h), for a window on SDL's x11 driver. Its chain_memory makes the
// flip chain's buffers the shared images the server reads; present falls back to the window
// surface's row when shared memory runs out.
const PATH_Row* XSP_Row();
