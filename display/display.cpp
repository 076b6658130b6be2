// The display: device and flip chain, back-buffer access, presentation, page flip, and the
// frame-rate overlay drawn just before each flip.
#include "display/display.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/clocks.h"
#include "platform/surfaces.h"
#include "platform/text.h"
#include "platform/window.h"
#include "shell/shell.h"

int FpsDisplay = 0;

namespace {

constexpr DWORD DDRAW_COOPERATIVE_LEVEL = DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_ALLOWMODEX;
constexpr DWORD DDRAW_DEFAULT_REFRESH = 0;
constexpr DWORD DDRAW_MEASURE_PERIOD_MS = 1000;
// White as the platform defines a colour reference: its top byte must be zero.
constexpr COLORREF DDRAW_TEXT_COLOR = 0x00FFFFFF;
constexpr const char* DDRAW_FPS_PATTERN = "%3.1f fps";
constexpr std::size_t DDRAW_FPS_TEXT_SIZE = 32;

IDirectDraw7* device = nullptr;
IDirectDrawSurface7* primary = nullptr;
IDirectDrawSurface7* back = nullptr;

// Unsigned so that it wraps instead of overflowing while the text stays off for years.
std::uint32_t frame_count = 0;
DWORD measurement_tick = 0;
float frame_rate = 0.0f;

int DDRAW_Fail(HWND hwnd, const char* text) {
    MessageBoxA(hwnd, text, "Error", MB_OK);
    return 0;
}

void DDRAW_StartMeasurement() {
    measurement_tick = GetTickCount();
    frame_count = 0;
}

// Lost surfaces are restored at once; the caller skips the frame, and the next one draws again.
void DDRAW_RestoreIfLost(HRESULT result) {
    if (result == DDERR_SURFACELOST) {
        primary->Restore();
    }
}

HRESULT DDRAW_LockBack(DDSURFACEDESC2* desc) {
    desc->dwSize = sizeof(*desc);
    HRESULT result = back->Lock(nullptr, desc, 0, nullptr);
    DDRAW_RestoreIfLost(result);
    return result;
}

// The difference is unsigned so the test stays right when the tick count wraps; elapsed,
// read after it, is then over the period as well, never zero.
void DDRAW_Measure() {
    if (GetTickCount() - measurement_tick > DDRAW_MEASURE_PERIOD_MS) {
        float product = static_cast<float>(static_cast<double>(frame_count) * 1000.0);
        DWORD elapsed = GetTickCount() - measurement_tick;
        frame_rate = product / static_cast<float>(elapsed);
        frame_count = 0;
        measurement_tick = GetTickCount();
    }
}

void DDRAW_DrawFps() {
    HDC hdc = nullptr;
    if (back->GetDC(&hdc) != DD_OK) {
        return;
    }
    char text[DDRAW_FPS_TEXT_SIZE];
    std::snprintf(text, sizeof(text), DDRAW_FPS_PATTERN, static_cast<double>(frame_rate));
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, DDRAW_TEXT_COLOR);
    TextOutA(hdc, 0, 0, text, static_cast<int>(std::strlen(text)));
    back->ReleaseDC(hdc);
}

void DDRAW_Overlay() {
    ++frame_count;
    if (FpsDisplay == 1) {
        DDRAW_Measure();
        DDRAW_DrawFps();
    }
}

}  // namespace

int DDRAW_Init(int width, int height, int bpp, HWND hwnd) {
    // The text starts off in every run, as in a fresh process: the page runs WinMain again.
    FpsDisplay = 0;
    if (DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&device), IID_IDirectDraw7, nullptr) !=
        DD_OK) {
        return DDRAW_Fail(hwnd, "Could not create Direct Draw Instance\n");
    }
    if (device->SetCooperativeLevel(hwnd, DDRAW_COOPERATIVE_LEVEL) != DD_OK) {
        return DDRAW_Fail(hwnd, "Could not take control of the screen\n");
    }
    if (device->SetDisplayMode(width, height, bpp, DDRAW_DEFAULT_REFRESH, 0) != DD_OK) {
        return DDRAW_Fail(hwnd, "Video mode not found\n");
    }
    DDSURFACEDESC2 desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    desc.dwBackBufferCount = 1;
    if (device->CreateSurface(&desc, &primary, nullptr) != DD_OK) {
        return DDRAW_Fail(hwnd, "Could not create the primary surface\n");
    }
    DDSCAPS2 caps;
    std::memset(&caps, 0, sizeof(caps));
    caps.dwCaps = DDSCAPS_BACKBUFFER;
    if (primary->GetAttachedSurface(&caps, &back) != DD_OK) {
        return DDRAW_Fail(hwnd, "Could not get the back surface\n");
    }
    DDRAW_StartMeasurement();
    return 1;
}

int DDRAW_GetPitch() {
    DDSURFACEDESC2 desc;
    if (DDRAW_LockBack(&desc) != DD_OK) {
        return 0;
    }
    int pitch = desc.lPitch;
    back->Unlock(nullptr);
    return pitch;
}

void* DDRAW_Lock() {
    DDSURFACEDESC2 desc;
    if (DDRAW_LockBack(&desc) != DD_OK) {
        return nullptr;
    }
    return desc.lpSurface;
}

void DDRAW_Unlock() {
    back->Unlock(nullptr);
}

void DDRAW_Present() {
    int pitch = DDRAW_GetPitch();
    auto* dst = static_cast<std::uint8_t*>(DDRAW_Lock());
    if (dst == nullptr) {
        return;
    }
    int row_bytes = (DisplayConfig.width * DisplayConfig.bpp) >> 3;
    // A pitch below a row (0 when the pitch lock failed) would write rows over each other.
    if (pitch < row_bytes) {
        DDRAW_Unlock();
        return;
    }
    const std::uint8_t* src = Framebuffer;
    for (int row = 0; row < DisplayConfig.height; ++row) {
        std::memcpy(dst, src, row_bytes);
        src += row_bytes;
        dst += pitch;
    }
    DDRAW_Unlock();
}

void DDRAW_Flip() {
    DDRAW_Overlay();
    HRESULT result;
    do {
        result = primary->Flip(nullptr, 0);
    } while (result == DDERR_WASSTILLDRAWING);
    DDRAW_RestoreIfLost(result);
}

void DDRAW_ToggleFpsDisplay() {
    FpsDisplay = FpsDisplay == 0 ? 1 : 0;
}
