// The native backend's event pump: what the native window reported, as the layer's messages.
#pragma once

// BACKEND_PumpEvents: with wait false handles what is there and returns; with wait true sleeps
// (never spinning) until at least one message was posted or sent to the program.
void W32EVT_Pump(bool wait);

// Called by the backend when the native window went: it counts as inactive from now on.
void W32EVT_WindowGone();
