// The present path, seen from the layer's side: a bitmap in memory the size of the window's
// client area (32-bit 0x00RRGGBB words, top row first) whose rectangles are sent to the window.
#pragma once

#include "platform/win32/backend/os_window.h"

// (Re)makes the bitmap at width x height, all black. False when the platform refused; the
// bitmap is then gone. Called by the device whenever the client area's size changed.
bool OSDIB_Prepare(int width, int height);
// The bitmap's pixels and the bytes between its rows; null before OSDIB_Prepare succeeded.
void* OSDIB_Pixels(int* pitch);
void OSDIB_Size(int* width, int* height);

// Copies the rectangles of the bitmap to the same place in the window; they are on the screen
// once it returns. False when the platform refused.
bool OSDIB_Send(const OS_Rect* rects, int count);
// The whole bitmap.
bool OSDIB_SendAll();

// Frees the bitmap (the window is going).
void OSDIB_Drop();
