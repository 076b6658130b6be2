// The SDL2 backend's event pump: SDL's events turned into the layer's messages.
#pragma once

#include "platform/base_types.h"

// BACKEND_PumpEvents: moves SDL's events to the layer (focus, keys, quit, display loss,
// destroyed windows, damage while inactive), waiting for one delivery when wait is true.
// A call made while a pump is delivering (a window procedure peeking) returns at once.
void EVT_Pump(bool wait);

// Activates or deactivates hwnd when that changes what the layer was last told; hwnd null
// does nothing. Called by the pump on focus events and by the backend where a driver never
// reports focus.
void EVT_SetFocused(HWND hwnd, bool focused);

// Called by the backend once the last window is gone: the next window starts unfocused.
void EVT_NoWindows();
