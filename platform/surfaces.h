// The display device and its flip chain of system-memory surfaces.
#pragma once

#include "platform/base_types.h"

// Results. Only DD_OK is success.
inline constexpr HRESULT PLAT_DdResult(unsigned code) {
    return static_cast<HRESULT>(0x88760000u | code);
}
inline constexpr HRESULT DD_OK = 0;
inline constexpr HRESULT DDERR_GENERIC = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT DDERR_INVALIDPARAMS = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT DDERR_UNSUPPORTEDMODE = PLAT_DdResult(590);
inline constexpr HRESULT DDERR_NOEXCLUSIVEMODE = PLAT_DdResult(225);
inline constexpr HRESULT DDERR_SURFACEBUSY = PLAT_DdResult(430);
inline constexpr HRESULT DDERR_SURFACELOST = PLAT_DdResult(450);
inline constexpr HRESULT DDERR_WASSTILLDRAWING = PLAT_DdResult(540);  // 0x8876021C
inline constexpr HRESULT DDERR_NOTFOUND = PLAT_DdResult(255);

// SetCooperativeLevel flags.
inline constexpr DWORD DDSCL_FULLSCREEN = 0x00000001;
inline constexpr DWORD DDSCL_NORMAL = 0x00000008;
inline constexpr DWORD DDSCL_EXCLUSIVE = 0x00000010;
inline constexpr DWORD DDSCL_ALLOWMODEX = 0x00000040;

// Which DDSURFACEDESC2 fields are valid.
inline constexpr DWORD DDSD_CAPS = 0x00000001;
inline constexpr DWORD DDSD_HEIGHT = 0x00000002;
inline constexpr DWORD DDSD_WIDTH = 0x00000004;
inline constexpr DWORD DDSD_PITCH = 0x00000008;
inline constexpr DWORD DDSD_BACKBUFFERCOUNT = 0x00000020;
inline constexpr DWORD DDSD_LPSURFACE = 0x00000800;

// Surface capabilities.
inline constexpr DWORD DDSCAPS_BACKBUFFER = 0x00000004;
inline constexpr DWORD DDSCAPS_COMPLEX = 0x00000008;
inline constexpr DWORD DDSCAPS_FLIP = 0x00000010;
inline constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x00000200;

struct DDSCAPS2 {
    DWORD dwCaps;
    DWORD dwCaps2;
    DWORD dwCaps3;
    DWORD dwCaps4;
};

// Surface description. The caller sets dwSize to sizeof(DDSURFACEDESC2); the layer rejects any
// other size with DDERR_INVALIDPARAMS.
struct DDSURFACEDESC2 {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwHeight;
    DWORD dwWidth;
    LONG lPitch;  // bytes from one row to the next
    DWORD dwBackBufferCount;
    void* lpSurface;
    DDSCAPS2 ddsCaps;
};

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
using REFIID = const GUID&;

// Names the device interface for DirectDrawCreateEx.
extern const GUID IID_IDirectDraw7;

struct IUnknown;

// A surface of the flip chain. Surfaces belong to the layer and live until the process ends;
// the program never releases them.
struct IDirectDrawSurface7 {
    // Locks the whole surface (rect must be null) and fills desc (dwSize checked) with its
    // memory, pitch and size. Never waits: DDERR_SURFACEBUSY when already locked or its DC is
    // out, DDERR_SURFACELOST while the surfaces are lost.
    virtual HRESULT Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD flags, HANDLE event) = 0;
    // Ends a lock (rect must be null); DDERR_INVALIDPARAMS when not locked.
    virtual HRESULT Unlock(RECT* rect) = 0;
    // Called on the primary: shows the back buffer and swaps the two, so the back buffer is
    // always the surface drawn next. target must be null. May answer DDERR_WASSTILLDRAWING
    // (try again) or DDERR_SURFACELOST; DDERR_SURFACEBUSY while either surface is locked.
    virtual HRESULT Flip(IDirectDrawSurface7* target, DWORD flags) = 0;
    // Called on the primary with dwCaps DDSCAPS_BACKBUFFER: hands out the back buffer.
    virtual HRESULT GetAttachedSurface(DDSCAPS2* caps, IDirectDrawSurface7** surface) = 0;
    // A device context drawing into the surface's memory, until ReleaseDC. The surface counts
    // as busy meanwhile.
    virtual HRESULT GetDC(HDC* hdc) = 0;
    virtual HRESULT ReleaseDC(HDC hdc) = 0;
    // Called on the primary after DDERR_SURFACELOST: rebuilds the whole chain's backing at the
    // backend's pitch of the moment. Both surfaces then hold the frame last shown, so a Flip
    // before the next drawing repeats it; before any frame was shown, the next Flip shows
    // nothing (DD_OK). DDERR_SURFACEBUSY while a lock or DC is out.
    virtual HRESULT Restore() = 0;

  protected:
    ~IDirectDrawSurface7() = default;
};

// The display device. One per process, owned by the layer.
struct IDirectDraw7 {
    // Only DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE (optionally | DDSCL_ALLOWMODEX) or DDSCL_NORMAL,
    // for a live window.
    virtual HRESULT SetCooperativeLevel(HWND hwnd, DWORD flags) = 0;
    // Sets the frame size the chain will have; refresh 0 means the default rate, flags must
    // be 0. DDERR_UNSUPPORTEDMODE for anything but 32 bits per pixel or a size the backend
    // cannot show.
    virtual HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bpp, DWORD refresh,
                                   DWORD flags) = 0;
    // Makes the flip chain: desc (dwSize checked) with DDSD_CAPS | DDSD_BACKBUFFERCOUNT, caps
    // DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX and one back buffer, after
    // SetDisplayMode. outer must be null.
    virtual HRESULT CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface7** surface,
                                  IUnknown* outer) = 0;

  protected:
    ~IDirectDraw7() = default;
};

// Makes the device for the default display (guid null) and stores it in *dd. iid must be
// IID_IDirectDraw7 and outer null. Fails when the backend has no usable display.
HRESULT DirectDrawCreateEx(GUID* guid, void** dd, REFIID iid, IUnknown* outer);
