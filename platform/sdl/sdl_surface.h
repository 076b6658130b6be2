// The window-surface present path: the frame scaled on the CPU into SDL's window surface and
// only its changed rows sent, where the CPU would draw anyway.
#pragma once

#include <SDL.h>

// Called by the device when the frame's size is set or the path is made again: takes
// width x height frames from now on and forgets the surface, so that the next present takes
// it afresh. False for an empty size. Never allocates per frame.
bool SURF_Prepare(int width, int height);

// Whether SURF_Prepare has succeeded.
bool SURF_Prepared();

// Forgets the window surface (it went away, or where the frame goes changed): the next
// present or redraw takes the surface again, draws its bars and then the whole frame.
void SURF_Forget();

enum class SURF_Result {
    SHOWN,          // sent to the window
    NO_SURFACE,     // SDL_GetWindowSurface failed
    WRONG_FORMAT,   // the surface is not 32-bit xRGB: the device takes a renderer instead
    UPDATE_FAILED,  // SDL_UpdateWindowSurfaceRects failed (a size change under way)
};

// Shows a frame (words 0x00RRGGBB, rows pitch bytes apart, the prepared size) in window's
// surface: the rows that changed since the last present are scaled into it, the graph over
// them, and after the pacer's wait what changed is sent. previous is the frame the last
// present that returned SHOWN was given, left as it was (the flip chain's front buffer, same
// pitch), or null when there is none: scaled, rows are compared with it. *taken turns true
// once the frame is in the surface. Called by the device.
SURF_Result SURF_Present(SDL_Window* window, const void* pixels, int pitch, const void* previous,
                         bool* taken);

// Shows the last frame again, unpaced: the surface still holds it, or a new one takes it from
// shown (the frame the last flip showed, null when none). Called by the device's redraw.
void SURF_Redraw(SDL_Window* window, const void* shown, int shown_pitch);

// The rectangles of the surface the last present sent, in surface pixels; *rects points into
// the path's own storage until the next present. For tests.
int SURF_SentRects(const SDL_Rect** rects);

// The surface's size in pixels (0 x 0 before one is taken), for the --verbose line.
void SURF_Size(int* width, int* height);
