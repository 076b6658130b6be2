// The SDL side of the desktop options: the window mode (full screen or a window, and F11's
// toggle between them), where the program's window is made, and the target display.
#pragma once

#include <string>

#include <SDL.h>

// The display a new window goes to: the option's, else the one holding the pointer, else 0.
// Called once SDL's video runs.
int SOPT_TargetDisplay();

// "0 (1920x1080), 1 (1280x1024)": what --display may name, "none" when there is no display.
std::string SOPT_DisplayList();

// Whether the main window is to be full screen: the option's choice, then F11's. The device
// makes the window full screen for the program's exclusive mode only while this holds.
bool SOPT_FullScreen();

// Where the backend creates the program's window (width x height as the program asks) and
// with which flags: borderless over the target display for full screen, else the --window
// size centred on it, decorated and resizable; always hidden until shown and in the
// display's real pixels (HiDPI).
void SOPT_WindowPlacement(int width, int height, SDL_Rect* rect, Uint32* flags);

// The --window size when it was larger than its display could show, for the --verbose line:
// true, with the size asked for, once a window has been made smaller for it.
bool SOPT_WindowClamped(int* asked_width, int* asked_height);

// F11 and Alt+Enter: switches window between full screen and a window as the user asked for
// it. False, said on standard error, when SDL refused (the mode is then unchanged).
bool SOPT_ToggleFullScreen(SDL_Window* window);
