// The renderer present path: frames through an SDL renderer where a GPU draws (or where a
// renderer is named in SDL_RENDER_DRIVER), with vsync while it really holds flips.
#pragma once

#include <SDL.h>

#include "platform/sdl/sdl_path.h"

// The path's row (sdl_path.h): open is REND_Make, prepare REND_MakeTexture, close REND_Drop;
// no fallback.
const PATH_Row* REND_Row();

// Makes the renderer for window: the one measured best for the video driver, else SDL's
// accelerated choice with vsync, else the software renderer. False, said on standard error,
// when none can be made. Drops any renderer made before.
bool REND_Make(SDL_Window* window);

// Makes SDL's software renderer for window, paced by the pacer: where OpenGL would be drawn
// by the CPU, it converts the frame to the display's depth for a fraction of the cost. False,
// said on standard error, when it cannot be made. Drops any renderer made before.
bool REND_MakeSoftware(SDL_Window* window);

// Called by the chooser right after REND_Make on X11: true when the renderer made is OpenGL
// drawn by the CPU after all (a render node whose driver Mesa cannot use).
bool REND_MadeGlOnCpu();

// Drops the texture, the overlays' textures and the renderer, in that order; nothing when none.
void REND_Drop();

// The frame's texture for width x height frames, made again (any before is dropped). False,
// said on standard error, when it cannot be made.
bool REND_MakeTexture(int width, int height);
void REND_DropTexture();
bool REND_HasTexture();

// Shows a frame (words 0x00RRGGBB, rows pitch bytes apart, the texture's size): uploads it,
// draws it where the scale mode puts it with the overlays over it, then presents, paced by vsync
// or the pacer. *taken turns true once the frame is in the texture. False, said on standard
// error, when a step failed.
bool REND_Present(const void* pixels, int pitch, bool* taken);

// Shows the frame in the texture again, unpaced. False when drawing failed.
bool REND_Redraw();

// Whether the renderer's own vsync paces the flips (false when there is no renderer).
bool REND_RealVsync();

// The renderer's name and output size in pixels, for the --verbose line.
void REND_Output(const char** name, int* width, int* height);
