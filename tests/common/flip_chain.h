// Builds a flip chain as the program does, for the tests of either backend.
#pragma once

#include "platform/surfaces.h"

// Makes the device, takes exclusive full screen for hwnd, sets width x height x 32 and builds
// the primary surface with its back buffer. Returns DD_OK, or the first step's failure. The
// layer owns what it hands out.
inline HRESULT TEST_MakeFlipChain(HWND hwnd, DWORD width, DWORD height, IDirectDraw7** dd,
                                  IDirectDrawSurface7** primary, IDirectDrawSurface7** back) {
    HRESULT hr =
        DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(dd), IID_IDirectDraw7, nullptr);
    if (hr == DD_OK) {
        hr = (*dd)->SetCooperativeLevel(hwnd, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE);
    }
    if (hr == DD_OK) {
        hr = (*dd)->SetDisplayMode(width, height, 32, 0, 0);
    }
    if (hr == DD_OK) {
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        desc.dwBackBufferCount = 1;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
        hr = (*dd)->CreateSurface(&desc, primary, nullptr);
    }
    if (hr == DD_OK) {
        DDSCAPS2 caps{};
        caps.dwCaps = DDSCAPS_BACKBUFFER;
        hr = (*primary)->GetAttachedSurface(&caps, back);
    }
    return hr;
}
