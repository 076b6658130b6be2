// The application shell: start-up, the main window and its procedure, the message and frame
// loop, and the items shared across modules (DisplayConfig and the Framebuffer).
#pragma once

#include <cstdint>

#include "platform/window.h"

// The display's size and depth, fixed when the program is built.
struct DisplayConfigValues {
    int width;
    int height;
    int bpp;
};
inline constexpr DisplayConfigValues DisplayConfig{640, 480, 32};

// One frame in system memory: rows top to bottom, packed, each pixel a little-endian
// 0x00RRGGBB word. Allocated by the first WinMain before the display starts and never freed
// (a WinMain run again in the same process uses it again); written by the effect, read by the
// display.
inline std::uint8_t* Framebuffer = nullptr;

// WinMain is declared with the platform's entry (platform/window.h): it starts the window, the
// Framebuffer, the display and the effect in that order, runs the loop until WM_QUIT and returns
// the exit code: the quit message's code, or 1 when start-up failed.

// Called by WinMain first: registers the "cname" class and creates, shows and focuses the
// full-screen popup window. Returns 1 when the window exists and is shown, else 0.
int WIN_Init(HINSTANCE hInstance, int nCmdShow);

// The main window's procedure: ESC closes the window, SPACE toggles the frame-rate text,
// WM_ACTIVATEAPP pauses or resumes rendering, the pointer is hidden, and screen-saver and
// monitor power-down requests are refused.
LRESULT CALLBACK WIN_WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
