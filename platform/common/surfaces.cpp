// The display device and its flip chain: two system-memory surfaces that trade places on Flip.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/common/internal.h"
#include "platform/surfaces.h"

// Our own value; it only has to be one nobody else uses.
const GUID IID_IDirectDraw7 = {
    0x62616E64, 0x726F, 0x6C6C, {0x64, 0x64, 0x72, 0x61, 0x77, 0x00, 0x00, 0x07}};

namespace {

// Larger modes or pitches are refused rather than risk an allocation that cannot succeed.
constexpr DWORD MAX_MODE_SIDE = 16384;
constexpr std::uint64_t MAX_SURFACE_BYTES = std::uint64_t{1} << 30;

constexpr DWORD CHAIN_CAPS = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;

bool fails(const char* call, HRESULT* hr) {
    *hr = DD_OK;
    return BACKEND_Fails(call, hr);
}

bool same_guid(const GUID& a, const GUID& b) {
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::equal(a.Data4, a.Data4 + 8, b.Data4);
}

struct ChainSurface;

// One flip chain per device, one device per process.
struct ChainData {
    bool device = false;
    bool exclusive = false;
    DWORD width = 0;
    DWORD height = 0;
    bool chain = false;
    bool lost = false;
    LONG pitch = 0;
    // A Flip has shown a frame since the chain was made: the primary holds what is on screen.
    bool shown = false;
    // Restored before anything was shown: the back buffer may be undrawn, so the next Flip
    // shows nothing.
    bool hold = false;
};
ChainData chain_data;

struct ChainSurface final : IDirectDrawSurface7 {
    explicit ChainSurface(bool primary) : is_primary(primary) {}

    HRESULT Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD flags, HANDLE event) override;
    HRESULT Unlock(RECT* rect) override;
    HRESULT Flip(IDirectDrawSurface7* target, DWORD flags) override;
    HRESULT GetAttachedSurface(DDSCAPS2* caps, IDirectDrawSurface7** surface) override;
    HRESULT GetDC(HDC* hdc) override;
    HRESULT ReleaseDC(HDC hdc) override;
    HRESULT Restore() override;

    bool busy() const { return locked || dc != nullptr; }

    const bool is_primary;
    // Whichever buffer this surface holds now; Flip trades it with the other surface's. owned
    // holds it when the shared code allocated it, and is empty when the backend supplied it.
    BYTE* memory = nullptr;
    std::vector<BYTE> owned;
    bool locked = false;
    HDC dc = nullptr;
};

ChainSurface primary_surface(true);
ChainSurface back_surface(false);

struct Device final : IDirectDraw7 {
    HRESULT SetCooperativeLevel(HWND hwnd, DWORD flags) override;
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bpp, DWORD refresh,
                           DWORD flags) override;
    HRESULT CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface7** surface,
                          IUnknown* outer) override;
};
Device device;

DWORD row_bytes() {
    return chain_data.width * 4;
}

// Rows as the program sees them: lPitch apart. A negative pitch is nonsense the program
// should refuse; the layer reads such a chain as if every row sat at the start.
LONG view_stride() {
    return std::max<LONG>(chain_data.pitch, 0);
}

// Bytes a buffer row takes at this pitch.
std::size_t chain_stride(LONG pitch) {
    return static_cast<std::size_t>(std::max<std::int64_t>(pitch, row_bytes()));
}

// Bytes a buffer at this pitch takes, 0 when that is more than the layer allows.
std::uint64_t chain_bytes(LONG pitch) {
    const std::uint64_t bytes = std::uint64_t{chain_stride(pitch)} * chain_data.height;
    return bytes > MAX_SURFACE_BYTES ? 0 : bytes;
}

// Gives both buffers memory for pitch, the backend's where it supplies it, filled so that
// unwritten bytes show. What either held before is no longer touched.
void allocate_chain(LONG pitch, std::size_t bytes) {
    ChainSurface* const surfaces[2] = {&primary_surface, &back_surface};
    BYTE* given[2] = {nullptr, nullptr};
    const bool supplied = BACKEND_ChainMemory(chain_stride(pitch), chain_data.height, given) &&
                          given[0] != nullptr && given[1] != nullptr;
    for (int i = 0; i < 2; ++i) {
        ChainSurface* s = surfaces[i];
        if (supplied) {
            s->owned = std::vector<BYTE>();
            s->memory = given[i];
            std::fill_n(s->memory, bytes, PLAT_FILL_BYTE);
        } else {
            s->owned.assign(bytes, PLAT_FILL_BYTE);
            s->memory = s->owned.data();
        }
    }
    chain_data.pitch = pitch;
}

// Makes both buffers at the backend's current pitch.
HRESULT build_chain() {
    const LONG pitch = BACKEND_SurfacePitch(row_bytes());
    const std::uint64_t bytes = chain_bytes(pitch);
    if (bytes == 0) {
        return DDERR_GENERIC;
    }
    allocate_chain(pitch, bytes);
    return DD_OK;
}

// After a loss: both buffers at the backend's pitch of the moment, each holding the frame on
// screen (rows moved if the pitch changed), so that a Flip before the program draws again
// repeats that frame instead of showing an undrawn or an older one. Before any frame was shown
// there is none to repeat, and the next Flip is held back instead.
HRESULT rebuild_chain() {
    const LONG pitch = BACKEND_SurfacePitch(row_bytes());
    const std::uint64_t bytes = chain_bytes(pitch);
    if (bytes == 0) {
        return DDERR_GENERIC;
    }
    // The front buffer at the new pitch, kept aside: the new buffers may be new memory.
    std::vector<BYTE> front;
    const BYTE* old_front = primary_surface.memory;
    if (pitch == chain_data.pitch) {
        front.assign(old_front, old_front + bytes);
    } else {
        front.assign(bytes, PLAT_FILL_BYTE);
        for (DWORD y = 0; y < chain_data.height; ++y) {
            std::copy_n(old_front + std::size_t{y} * view_stride(), row_bytes(),
                        front.data() + std::size_t{y} * std::max<LONG>(pitch, 0));
        }
    }
    allocate_chain(pitch, bytes);
    std::copy(front.begin(), front.end(), primary_surface.memory);
    if (chain_data.shown) {
        std::copy(front.begin(), front.end(), back_surface.memory);
    } else {
        chain_data.hold = true;
    }
    return DD_OK;
}

// Lost before busy: a lost chain cannot be drawn on however its locks stand.
HRESULT usable(const ChainSurface& s) {
    if (!chain_data.chain || chain_data.lost) {
        return DDERR_SURFACELOST;
    }
    return s.busy() ? DDERR_SURFACEBUSY : DD_OK;
}

HRESULT ChainSurface::Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD /*flags*/, HANDLE /*event*/) {
    HRESULT hr;
    if (fails("Lock", &hr)) {
        return hr;
    }
    if (rect != nullptr || desc == nullptr || desc->dwSize != sizeof(DDSURFACEDESC2)) {
        return DDERR_INVALIDPARAMS;
    }
    if (HRESULT state = usable(*this); state != DD_OK) {
        return state;
    }
    locked = true;
    desc->dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_LPSURFACE;
    desc->dwHeight = chain_data.height;
    desc->dwWidth = chain_data.width;
    desc->lPitch = chain_data.pitch;
    desc->dwBackBufferCount = is_primary ? 1 : 0;
    desc->lpSurface = memory;
    desc->ddsCaps = DDSCAPS2{is_primary ? CHAIN_CAPS : DDSCAPS_BACKBUFFER | DDSCAPS_FLIP, 0, 0, 0};
    return DD_OK;
}

HRESULT ChainSurface::Unlock(RECT* rect) {
    HRESULT hr;
    if (fails("Unlock", &hr)) {
        return hr;
    }
    // Allowed while lost, so that a lock taken before the loss can still be ended.
    if (rect != nullptr || !locked) {
        return DDERR_INVALIDPARAMS;
    }
    locked = false;
    return DD_OK;
}

HRESULT ChainSurface::Flip(IDirectDrawSurface7* target, DWORD flags) {
    HRESULT hr;
    if (fails("Flip", &hr)) {
        return hr;
    }
    if (!is_primary || target != nullptr || flags != 0) {
        return DDERR_INVALIDPARAMS;
    }
    if (HRESULT state = usable(*this); state != DD_OK) {
        return state;
    }
    if (back_surface.busy()) {
        return DDERR_SURFACEBUSY;
    }
    if (chain_data.hold) {
        chain_data.hold = false;
        return DD_OK;
    }
    hr = BACKEND_Present(back_surface.memory, view_stride(), chain_data.width, chain_data.height);
    if (hr == DD_OK) {
        std::swap(memory, back_surface.memory);
        owned.swap(back_surface.owned);
        chain_data.shown = true;
    }
    return hr;
}

HRESULT ChainSurface::GetAttachedSurface(DDSCAPS2* caps, IDirectDrawSurface7** surface) {
    HRESULT hr;
    if (fails("GetAttachedSurface", &hr)) {
        return hr;
    }
    if (caps == nullptr || surface == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    if (!is_primary || !chain_data.chain || caps->dwCaps != DDSCAPS_BACKBUFFER) {
        return DDERR_NOTFOUND;
    }
    *surface = &back_surface;
    return DD_OK;
}

HRESULT ChainSurface::GetDC(HDC* hdc) {
    HRESULT hr;
    if (fails("GetDC", &hr)) {
        return hr;
    }
    if (hdc == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    if (HRESULT state = usable(*this); state != DD_OK) {
        return state;
    }
    dc = PLAT_OpenDC(memory, view_stride(), chain_data.width, chain_data.height);
    if (dc == nullptr) {
        return DDERR_GENERIC;
    }
    *hdc = dc;
    return DD_OK;
}

HRESULT ChainSurface::ReleaseDC(HDC hdc) {
    HRESULT hr;
    if (fails("ReleaseDC", &hr)) {
        return hr;
    }
    if (hdc == nullptr || hdc != dc || !PLAT_CloseDC(hdc)) {
        return DDERR_INVALIDPARAMS;
    }
    dc = nullptr;
    return DD_OK;
}

HRESULT ChainSurface::Restore() {
    HRESULT hr;
    if (fails("Restore", &hr)) {
        return hr;
    }
    if (!chain_data.chain) {
        return DDERR_GENERIC;
    }
    if (!chain_data.lost) {
        return DD_OK;
    }
    // New buffers would leave an outstanding lock's pointer dangling.
    if (primary_surface.busy() || back_surface.busy()) {
        return DDERR_SURFACEBUSY;
    }
    hr = BACKEND_Restore();
    if (hr == DD_OK) {
        hr = rebuild_chain();
    }
    if (hr == DD_OK) {
        chain_data.lost = false;
    }
    return hr;
}

HRESULT Device::SetCooperativeLevel(HWND hwnd, DWORD flags) {
    HRESULT hr;
    if (fails("SetCooperativeLevel", &hr)) {
        return hr;
    }
    const DWORD exclusive = DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE;
    const bool wants_exclusive = (flags & ~DDSCL_ALLOWMODEX) == exclusive;
    if (!PLAT_IsWindow(hwnd) || (!wants_exclusive && flags != DDSCL_NORMAL)) {
        return DDERR_INVALIDPARAMS;
    }
    hr = BACKEND_SetCooperativeLevel(hwnd, flags);
    if (hr == DD_OK) {
        chain_data.exclusive = wants_exclusive;
    }
    return hr;
}

HRESULT Device::SetDisplayMode(DWORD width, DWORD height, DWORD bpp, DWORD /*refresh*/,
                               DWORD flags) {
    HRESULT hr;
    if (fails("SetDisplayMode", &hr)) {
        return hr;
    }
    if (flags != 0) {
        return DDERR_INVALIDPARAMS;
    }
    if (!chain_data.exclusive) {
        return DDERR_NOEXCLUSIVEMODE;
    }
    if (bpp != 32 || width == 0 || height == 0 || width > MAX_MODE_SIDE || height > MAX_MODE_SIDE) {
        return DDERR_UNSUPPORTEDMODE;
    }
    hr = BACKEND_SetDisplayMode(width, height, bpp);
    if (hr == DD_OK) {
        // A chain made before keeps its size; the program sets the mode once, before it.
        if (!chain_data.chain) {
            chain_data.width = width;
            chain_data.height = height;
        }
    }
    return hr;
}

HRESULT Device::CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface7** surface,
                              IUnknown* outer) {
    HRESULT hr;
    if (fails("CreateSurface", &hr)) {
        return hr;
    }
    if (desc == nullptr || surface == nullptr || outer != nullptr ||
        desc->dwSize != sizeof(DDSURFACEDESC2) ||
        (desc->dwFlags & (DDSD_CAPS | DDSD_BACKBUFFERCOUNT)) !=
            (DDSD_CAPS | DDSD_BACKBUFFERCOUNT) ||
        desc->ddsCaps.dwCaps != CHAIN_CAPS || desc->dwBackBufferCount != 1) {
        return DDERR_INVALIDPARAMS;
    }
    if (!chain_data.exclusive) {
        return DDERR_NOEXCLUSIVEMODE;
    }
    // One chain per device, and only once a mode gave it a size.
    if (chain_data.chain || chain_data.width == 0) {
        return DDERR_GENERIC;
    }
    hr = build_chain();
    if (hr != DD_OK) {
        return hr;
    }
    chain_data.chain = true;
    *surface = &primary_surface;
    return DD_OK;
}

}  // namespace

HRESULT DirectDrawCreateEx(GUID* guid, void** dd, REFIID iid, IUnknown* outer) {
    HRESULT hr;
    if (fails("DirectDrawCreateEx", &hr)) {
        return hr;
    }
    if (guid != nullptr || dd == nullptr || outer != nullptr || !same_guid(iid, IID_IDirectDraw7)) {
        return DDERR_INVALIDPARAMS;
    }
    if (!chain_data.device) {
        hr = BACKEND_CreateDevice();
        if (hr != DD_OK) {
            *dd = nullptr;
            return hr;
        }
        chain_data.device = true;
    }
    *dd = static_cast<IDirectDraw7*>(&device);
    return DD_OK;
}

void PLAT_LoseSurfaces() {
    if (chain_data.chain) {
        chain_data.lost = true;
    }
}

int PLAT_LockBalance() {
    int balance = 0;
    for (const ChainSurface* s : {&primary_surface, &back_surface}) {
        balance += (s->locked ? 1 : 0) + (s->dc != nullptr ? 1 : 0);
    }
    return balance;
}

void PLAT_ResetSurfaces() {
    chain_data = ChainData{};
    for (ChainSurface* s : {&primary_surface, &back_surface}) {
        s->memory = nullptr;
        s->owned = std::vector<BYTE>();
        s->locked = false;
        s->dc = nullptr;
    }
}
