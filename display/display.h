// The display: device, flip chain, presentation of the Framebuffer, page flip and the
// frame-rate overlay.
#pragma once

#include "platform/base_types.h"

// 1 while the frame-rate text is drawn; toggled by DDRAW_ToggleFpsDisplay. Starts 0.
extern int FpsDisplay;

// Called once by start-up after the window exists: creates the device, takes exclusive
// full-screen control for hwnd, sets the mode and builds the primary surface with one back
// buffer, then starts the frame-rate measurement. On failure shows a box naming the step,
// owned by hwnd, and returns 0; returns 1 on success. The device and surfaces live until the
// process ends.
int DDRAW_Init(int width, int height, int bpp, HWND hwnd);

// The back buffer's pitch in bytes, found by a lock of its own; 0 if that lock fails.
int DDRAW_GetPitch();

// Locks the back buffer and returns its memory, left locked; null if the lock failed.
// Pair each successful call with DDRAW_Unlock.
void* DDRAW_Lock();
void DDRAW_Unlock();

// Called once per frame: copies the Framebuffer into the back buffer row by row at the
// surface's pitch. Skips the frame when the back buffer cannot be locked, when the pitch is
// smaller than a row, or when the surfaces were lost (they are restored for the next frame).
void DDRAW_Present();

// Called once per frame after DDRAW_Present: counts the frame, measures and draws the
// frame-rate text while FpsDisplay is 1, then flips, retrying while the device is still drawing.
void DDRAW_Flip();

// Called on SPACE: FpsDisplay becomes 1 if it was 0, else 0.
void DDRAW_ToggleFpsDisplay();
