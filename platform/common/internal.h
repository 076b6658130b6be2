// What the shared platform files offer one another; backends and the program never include it.
#pragma once

#include "platform/base_types.h"

// True for a window that was created and is not yet destroyed. Used by the device to check
// the cooperative level's window.
bool PLAT_IsWindow(HWND hwnd);

// A device context drawing into width x height 32-bit pixels at pixels, rows stride bytes
// apart (stride >= 0). Opened by a surface's GetDC, which keeps the memory in place until
// PLAT_CloseDC; null when every context is out.
HDC PLAT_OpenDC(BYTE* pixels, LONG stride, DWORD width, DWORD height);

// Ends a context from PLAT_OpenDC; false when hdc is not one that is open.
bool PLAT_CloseDC(HDC hdc);

// Each shared file's part of PLAT_ResetShared (reset.cpp): its file data as at process start.
void PLAT_ResetWindows();
void PLAT_ResetSurfaces();
void PLAT_ResetText();
