// The window-surface present path: the frame scaled on the CPU into SDL's window surface and
// only its changed rows sent, where the CPU would draw anyway.
#pragma once

#include <SDL.h>

#include "platform/sdl/sdl_path.h"

// The path's row (sdl_path.h). Its present falls back to the renderer's row when the surface
// is not 32-bit xRGB; a surface SDL fails to give or to update is said once and lost.
const PATH_Row* SURF_Row();

// The rectangles of the surface the last present sent, in surface pixels; *rects points into
// the path's own storage until the next present. For tests.
int SURF_SentRects(const SDL_Rect** rects);
