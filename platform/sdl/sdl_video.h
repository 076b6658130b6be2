// SDL's video on the user's display: started once, the windows it made for the layer, which
// driver runs, the pointer and the screen saver.
#pragma once

#include <SDL.h>

#include "platform/base_types.h"

// Starts SDL's video on the display the user has (or the drivers named in SDL_VIDEODRIVER)
// the first time it is called, saying on one line why when no driver starts; true while it
// runs. Called by every hook that needs a display.
bool VID_Ready();

// Whether video runs, without starting it.
bool VID_Running();

// Whether video has been tried and failed (message boxes then go to standard error).
bool VID_Failed();

// Starts SDL's event queue alone, once: before the display starts, and for a program that waits
// before any window exists. Its quit handlers sit behind ours (signals.h). True when it
// runs.
bool VID_StartEvents();

// True when the running video driver is the one named (compared without case); false when
// video does not run. The one place the backend asks which driver it is on.
bool VID_DriverIs(const char* name);

// Whether the machine has a GPU's render node (/dev/dri/renderD*); without one every OpenGL is
// drawn by the CPU.
bool VID_HasRenderNode();

// Drivers that show nothing anywhere (dummy, offscreen): boxes go to standard error, focus is
// never reported. Before video runs, asked of SDL_VIDEODRIVER.
bool VID_Headless();

// The window table: the SDL window made for each live layer window. Added by the backend
// right after SDL_CreateWindow; VID_DestroyWindow destroys the SDL window and drops the
// entry. Windows are the table's: callers never destroy them.
void VID_AddWindow(HWND hwnd, SDL_Window* window);
void VID_DestroyWindow(HWND hwnd);
// The SDL window of a live layer window, null for any other handle.
SDL_Window* VID_Window(HWND hwnd);
// The layer window of an SDL window in the table, null for any other.
HWND VID_HwndOf(SDL_Window* window);
// The table in the order the windows were made, for the files that ask every window.
int VID_WindowCount();
SDL_Window* VID_WindowAt(int index);

// The pointer over the program's windows, and the screen saver and the monitor's power-down:
// kept, and applied once video runs.
void VID_ShowCursor(bool visible);
void VID_AllowScreenSaver(bool allowed);
void VID_AllowMonitorPower(bool allowed);
