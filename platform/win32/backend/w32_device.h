// The native backend's display device: the device hooks, the frame's changed rows scaled into
// the window's bitmap and sent, the overlays (timing graph, note) over it, paced; lost state
// and redraws.
#pragma once

#include "platform/base_types.h"

// The device hooks of platform/backend.h, as the backend's glue forwards them.
HRESULT W32DEV_CreateDevice();
HRESULT W32DEV_SetCooperativeLevel();
HRESULT W32DEV_SetDisplayMode(DWORD width, DWORD height);
LONG W32DEV_SurfacePitch(DWORD row_bytes);
HRESULT W32DEV_Restore();

// Shows a frame, paced: DD_OK (the frame is then the one shown), DDERR_SURFACELOST,
// DDERR_INVALIDPARAMS for a frame not of the mode's size.
HRESULT W32DEV_Present(const void* pixels, LONG pitch, DWORD width, DWORD height);

// Called by the backend just before the native window goes: drops the bitmap.
void W32DEV_WindowGone();

// Where the frame goes changed (the scale mode, the window's size): the bars and the whole
// frame are drawn again at the next present or redraw.
void W32DEV_LayoutChanged();

// Shows the last frame again, unpaced: when the window was uncovered while no frames are
// being shown, and after a desktop key changed how the frame is shown.
void W32DEV_Redraw();

// The frame the last present showed, exact as the program drew it (words 0x00RRGGBB, rows
// pitch bytes apart), the device's own copy, valid until the next present. False when none
// is shown yet or the surfaces were lost since.
bool W32DEV_ShownFrame(const void** pixels, int* pitch, int* width, int* height);

// The output's and the frame's sizes in pixels, for the --verbose line.
void W32DEV_Sizes(int* out_width, int* out_height, int* frame_width, int* frame_height);
