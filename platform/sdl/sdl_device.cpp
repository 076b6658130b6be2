// The SDL2 backend's display device: the device hooks on the row of the present path chosen
// once per window (sdl_path.h), its fallback, lost state, the frame last shown and redraws.
#include "platform/sdl/sdl_device.h"

#include <string>

#include "platform/backend.h"
#include "platform/desktop/frame_place.h"
#include "platform/sdl/sdl_choose.h"
#include "platform/sdl/sdl_mode.h"
#include "platform/sdl/sdl_pace.h"
#include "platform/sdl/sdl_renderer.h"
#include "platform/sdl/sdl_report.h"
#include "platform/sdl/sdl_surface.h"
#include "platform/sdl/sdl_video.h"
#include "platform/sdl/sdl_x11.h"
#include "platform/surfaces.h"
#include "platform/x11/x11_shm_attach.h"

namespace {

constexpr DWORD BYTES_PER_PIXEL = 4;

SDL_Window* target = nullptr;
// The present path in force; null when none is (no window, or none could show it).
const PATH_Row* row = nullptr;
int frame_width = 0;
int frame_height = 0;
// Whether the row took the frame's size.
bool prepared = false;
bool lost = false;
// Whether the path holds a frame it can show again.
bool has_frame = false;
// The frame the last flip showed, for screenshots: the layer keeps it as its front buffer
// until the next flip.
const void* shown_pixels = nullptr;
LONG shown_pitch = 0;

void ForgetFrame() {
    has_frame = false;
    shown_pixels = nullptr;
}

void DropPath() {
    ForgetFrame();
    if (row != nullptr) {
        row->close();
    }
    row = nullptr;
    prepared = false;
    target = nullptr;
    lost = false;
    PACE_Restart();
}

bool MakePath(SDL_Window* window) {
    DropPath();
    row = CHOOSE_Row(window);
    if (row == nullptr) {
        return false;
    }
    target = window;
    PACE_TakeRate(window);
    return true;
}

// What the frame's size needs besides the path itself (the texture, the layout of buffers).
// Never allocates per frame.
bool MakeFrameStore() {
    ForgetFrame();
    prepared = row->prepare(frame_width, frame_height);
    return prepared;
}

// The surfaces count as lost, and Restore tries again.
HRESULT Lose() {
    lost = true;
    PLAT_LoseSurfaces();
    return DDERR_SURFACELOST;
}

HRESULT PresentOnRow(const void* pixels, LONG pitch);

// The path cannot show this window's frames after all: its fallback takes over, from this
// frame on, and shows it. When the fallback cannot be had the path stays, and the frame fails.
HRESULT FallBack(const void* pixels, LONG pitch) {
    const PATH_Row* next = row->fallback != nullptr ? row->fallback() : nullptr;
    if (next == nullptr || !next->open(target)) {
        return DDERR_GENERIC;
    }
    ForgetFrame();
    if (!next->prepare(frame_width, frame_height)) {
        next->close();
        return DDERR_GENERIC;
    }
    row->close();
    row = next;
    return PresentOnRow(pixels, pitch);
}

HRESULT PresentOnRow(const void* pixels, LONG pitch) {
    const void* previous = shown_pitch == pitch ? shown_pixels : nullptr;
    switch (row->present(target, pixels, static_cast<int>(pitch), previous, &has_frame)) {
        case PATH_Result::SHOWN:
            return DD_OK;
        case PATH_Result::FAILED:
            break;
        case PATH_Result::LOST:
            return Lose();
        case PATH_Result::FALL_BACK:
            return FallBack(pixels, pitch);
    }
    return DDERR_GENERIC;
}

}  // namespace

Uint32 DEV_WindowFlags() {
    return CHOOSE_WindowFlags();
}

HRESULT DEV_CreateDevice() {
    return VID_Ready() ? DD_OK : DDERR_GENERIC;
}

HRESULT DEV_SetCooperativeLevel(HWND hwnd, DWORD flags) {
    SDL_Window* window = VID_Window(hwnd);
    if (window == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    // Desktop full screen: a real mode switch misbehaves without a window manager and
    // disturbs other monitors; the frame is scaled instead.
    // A window instead when the user asked for one (--window, F11).
    bool full_screen =
        (flags & DDSCL_FULLSCREEN) != 0 && (flags & DDSCL_EXCLUSIVE) != 0 && MODE_FullScreen();
    // Without a window manager the window already covers the display as made: asking SDL
    // would only wait 100 ms for a move nobody makes. SDL then counts it as a window.
    bool nothing_to_do = full_screen && X11_WithoutWindowManager(window) &&
                         (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) == 0;
    if (!nothing_to_do &&
        SDL_SetWindowFullscreen(window, full_screen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        REPORT_Failure("SDL_SetWindowFullscreen failed");
        return DDERR_GENERIC;
    }
    if (window != target && (!MakePath(window) || (frame_width != 0 && !MakeFrameStore()))) {
        return DDERR_GENERIC;
    }
    return DD_OK;
}

// The shared layer has already refused every mode but 32 bits at a size it can hold.
HRESULT DEV_SetDisplayMode(DWORD width, DWORD height) {
    if (row == nullptr) {
        return DDERR_NOEXCLUSIVEMODE;
    }
    frame_width = static_cast<int>(width);
    frame_height = static_cast<int>(height);
    PACE_TakeRate(target);
    return MakeFrameStore() ? DD_OK : DDERR_UNSUPPORTEDMODE;
}

LONG DEV_SurfacePitch(DWORD row_bytes) {
    return PLACE_SurfacePitch(row_bytes);
}

HRESULT DEV_Present(const void* pixels, LONG pitch, DWORD width, DWORD height) {
    if (lost || row == nullptr || !prepared) {
        return DDERR_SURFACELOST;
    }
    if (static_cast<int>(width) != frame_width || static_cast<int>(height) != frame_height ||
        pitch < static_cast<LONG>(width * BYTES_PER_PIXEL)) {
        return DDERR_INVALIDPARAMS;
    }
    const HRESULT hr = PresentOnRow(pixels, pitch);
    if (hr == DD_OK) {
        shown_pixels = pixels;
        shown_pitch = pitch;
    }
    return hr;
}

HRESULT DEV_Restore() {
    if (target == nullptr) {
        return DDERR_GENERIC;
    }
    if (row == nullptr && !MakePath(target)) {
        return DDERR_GENERIC;
    }
    if (frame_width != 0 && !MakeFrameStore()) {
        return DDERR_GENERIC;
    }
    lost = false;
    return DD_OK;
}

void DEV_WindowMade(SDL_Window* window) {
    MakePath(window);
}

void DEV_WindowGone(SDL_Window* window) {
    if (window == target) {
        DropPath();
    }
}

void DEV_RenderReset() {
    Lose();
}

void DEV_Redraw() {
    if (!has_frame || lost || row == nullptr) {
        return;
    }
    row->redraw(target, shown_pixels, static_cast<int>(shown_pitch));
}

void DEV_WindowShown(SDL_Window* window, bool visible) {
    if (window == target && !visible && row != nullptr) {
        row->forget(PATH_Why::HIDDEN);
    }
}

void DEV_LayoutChanged() {
    if (row != nullptr) {
        row->forget(PATH_Why::LAYOUT);
    }
}

void DEV_Exposed() {
    if (row != nullptr) {
        row->forget(PATH_Why::EXPOSED);
    }
}

bool DEV_ChainMemory(std::size_t stride, DWORD rows, BYTE* buffers[2]) {
    return row != nullptr && row->chain_memory != nullptr &&
           row->chain_memory(stride, rows, buffers);
}

bool DEV_ShownFrame(const void** pixels, int* pitch, int* width, int* height) {
    if (shown_pixels == nullptr || lost) {
        return false;
    }
    *pixels = shown_pixels;
    *pitch = static_cast<int>(shown_pitch);
    *width = frame_width;
    *height = frame_height;
    return true;
}

DEV_Description DEV_Describe() {
    const PATH_Row* shown = row != nullptr ? row : SURF_Row();
    PATH_Output output = shown->describe();
    // SDL's window surface and renderers draw through images of SDL's or Mesa's, sent through
    // the connection where the server does not see our segments.
    static std::string unshared;
    if ((shown == SURF_Row() || shown == REND_Row()) && X11SHMA_Refused()) {
        unshared = std::string(output.name) + " (unshared)";
        output.name = unshared.c_str();
    }
    return DEV_Description{output.name,   output.vsync, output.width,
                           output.height, frame_width,  frame_height};
}

bool DEV_UsesWindowSurface() {
    return row == SURF_Row();
}

int DEV_SentRects(const SDL_Rect** rects) {
    const int count = SURF_SentRects(rects);
    return row == SURF_Row() ? count : 0;
}
