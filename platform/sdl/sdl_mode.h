// The window mode on SDL: full screen or a window, F11's switch between them, and where the
// program's window is made (its display, place and size).
#pragma once

#include <SDL.h>

// The display a new window goes to: the option's, else the one holding the pointer, else 0.
// Called once SDL's video runs.
int MODE_TargetDisplay();

// Whether the main window is to be full screen: the option's choice, then F11's. The device
// makes the window full screen for the program's exclusive mode only while this holds.
bool MODE_FullScreen();

// Where the backend creates the program's window (width x height as the program asks) and
// with which flags: borderless over the target display for full screen, else the --window
// size centred on it, decorated and resizable; always hidden until shown and in the
// display's real pixels (HiDPI).
void MODE_WindowPlacement(int width, int height, SDL_Rect* rect, Uint32* flags);

// Called by the backend once the program's window is shown as a window, and by F11 on its way
// back to one: once the window manager has framed it (waiting for that a little), the window
// is made smaller, keeping its shape, and moved where needed, so that its frame too (title bar
// and borders) lies inside the display's usable area. Nothing without a window manager or
// where the driver does not tell the frame (Wayland).
void MODE_FitFramed(SDL_Window* window);

// Whether the --window size was larger than its display could show and a window has been made
// smaller for it, for the --verbose line.
bool MODE_WindowClamped();

// F11 and Alt+Enter: switches window between full screen and a window as the user asked for
// it. False, said on standard error, when SDL refused (the mode is then unchanged).
bool MODE_ToggleFullScreen(SDL_Window* window);
