// The SDL2 backend's display device: the device hooks, the present path chosen once with its
// fallback, lost state, the frame last shown and redraws.
#include "platform/sdl/sdl_device.h"

#include <cstdio>

#include "platform/backend.h"
#include "platform/sdl/sdl_mode.h"
#include "platform/sdl/sdl_pace.h"
#include "platform/sdl/sdl_renderer.h"
#include "platform/sdl/sdl_report.h"
#include "platform/sdl/sdl_surface.h"
#include "platform/sdl/sdl_video.h"
#include "platform/sdl/sdl_wlshmpath.h"
#include "platform/sdl/sdl_x11.h"
#include "platform/sdl/sdl_xshmpath.h"
#include "platform/surfaces.h"

namespace {

constexpr DWORD BYTES_PER_PIXEL = 4;
constexpr DWORD PITCH_ALIGN = 64;

// The ways a frame reaches the screen. A new one is one more value here, one more branch in
// ChoosePath and in each switch below.
enum class Path { NONE, WINDOW_SURFACE, RENDERER, WAYLAND_SHM, X11_SHM };

SDL_Window* target = nullptr;
Path path = Path::NONE;
int frame_width = 0;
int frame_height = 0;
bool lost = false;
// Whether the path holds a frame it can show again.
bool has_frame = false;
// The frame the last flip showed, for screenshots: the layer keeps it as its front buffer
// until the next flip.
const void* shown_pixels = nullptr;
LONG shown_pitch = 0;
// The window surface's failure is said once, not on every frame that fails the same way.
bool surface_failure_said = false;
// So is a display whose pixels no path can draw, and no path is tried there again.
bool depth_refused = false;

void ForgetFrame() {
    has_frame = false;
    shown_pixels = nullptr;
}

void DropPath() {
    ForgetFrame();
    REND_Drop();
    SURF_Forget();
    WLP_Close();
    XSP_Close();
    path = Path::NONE;
    target = nullptr;
    lost = false;
    PACE_Restart();
}

bool RendererNamed() {
    return SDL_getenv("SDL_RENDER_DRIVER") != nullptr;
}

// Where the CPU draws on X11: shared images of our own, which the flip chain's buffers become,
// where the display takes them; else SDL's window surface.
Path CpuPathOnX11(SDL_Window* window) {
    return XSP_Open(window) ? Path::X11_SHM : Path::WINDOW_SURFACE;
}

// The present path for window, chosen once: the window surface where OpenGL would be drawn
// by the CPU (known before any OpenGL context is made, so Mesa is never loaded for nothing)
// and on the drivers that show nothing, and on Wayland there buffers of our own (the window
// was made for them, see DEV_WindowFlags), on X11 shared images of our own where the server
// takes them; else a renderer, dropped again for the CPU's path when it turns out to be
// OpenGL drawn by the CPU after all. A renderer named in SDL_RENDER_DRIVER is used as named.
// The CPU's paths take the frame's words only where the display's pixels are 32-bit xRGB;
// elsewhere (15, 16 or 30 bits) a renderer converts.
Path ChoosePath(SDL_Window* window) {
    const bool renderer_named = RendererNamed();
    if (depth_refused) {
        return Path::NONE;  // said already; trying again would only say SDL's line again
    }
    if (!renderer_named && WLP_Open(window)) {
        return Path::WAYLAND_SHM;
    }
    const Uint32 format = SDL_GetWindowPixelFormat(window);
    const bool words_fit = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
    if (!renderer_named && words_fit) {
        if (VID_DriverIs("dummy") || VID_DriverIs("offscreen")) {
            return Path::WINDOW_SURFACE;
        }
        if (VID_DriverIs("x11") && REND_GlWouldBeOnCpu(window)) {
            return CpuPathOnX11(window);
        }
    }
    if (!REND_Make(window)) {
        // An 8-bit display, say: said once in the user's terms, and start-up fails.
        if (!words_fit) {
            depth_refused = true;
            std::fprintf(stderr,
                         "bandroll: this display's pixels (%s) can be drawn neither by "
                         "the window surface nor by any renderer\n",
                         SDL_GetPixelFormatName(format));
        }
        return Path::NONE;
    }
    if (!renderer_named && words_fit && VID_DriverIs("x11") && REND_MadeGlOnCpu()) {
        REND_Drop();
        return CpuPathOnX11(window);
    }
    return Path::RENDERER;
}

bool MakePath(SDL_Window* window) {
    DropPath();
    path = ChoosePath(window);
    if (path == Path::NONE) {
        return false;
    }
    target = window;
    PACE_TakeRate(window);
    return true;
}

// What the frame's size needs besides the path itself: the texture, or the copy of the frame
// shown last. Never allocates per frame.
bool MakeFrameStore() {
    ForgetFrame();
    switch (path) {
        case Path::RENDERER:
            return REND_MakeTexture(frame_width, frame_height);
        case Path::WAYLAND_SHM:
            return WLP_Prepare(frame_width, frame_height);
        case Path::X11_SHM:
            return XSP_Prepare(frame_width, frame_height);
        case Path::WINDOW_SURFACE:
        case Path::NONE:
            break;
    }
    return SURF_Prepare(frame_width, frame_height);
}

// The surfaces count as lost, and Restore tries again.
HRESULT Lose() {
    lost = true;
    PLAT_LoseSurfaces();
    return DDERR_SURFACELOST;
}

HRESULT LoseWindowSurface(const char* what) {
    if (!surface_failure_said) {
        REPORT_Failure(what);
        surface_failure_said = true;
    }
    SURF_Forget();
    return Lose();
}

HRESULT PresentToRenderer(const void* pixels, LONG pitch) {
    return REND_Present(pixels, static_cast<int>(pitch), &has_frame) ? DD_OK : DDERR_GENERIC;
}

HRESULT PresentToWayland(const void* pixels, LONG pitch) {
    const void* previous = shown_pitch == pitch ? shown_pixels : nullptr;
    switch (WLP_Present(target, pixels, static_cast<int>(pitch), previous, &has_frame)) {
        case WLP_Result::SHOWN:
        case WLP_Result::SKIPPED:
            return DD_OK;
        case WLP_Result::FAILED:
            break;
    }
    return DDERR_GENERIC;
}

HRESULT PresentToSurface(const void* pixels, LONG pitch) {
    const void* previous = shown_pitch == pitch ? shown_pixels : nullptr;
    switch (SURF_Present(target, pixels, static_cast<int>(pitch), previous, &has_frame)) {
        case SURF_Result::SHOWN:
            return DD_OK;
        case SURF_Result::NO_SURFACE:
            return LoseWindowSurface("SDL_GetWindowSurface failed");
        case SURF_Result::UPDATE_FAILED:
            return LoseWindowSurface("SDL_UpdateWindowSurfaceRects failed");
        case SURF_Result::WRONG_FORMAT:
            break;
    }
    // Not 32-bit xRGB (a display of another depth): SDL's renderer converts instead.
    if (!REND_Make(target)) {
        return DDERR_GENERIC;
    }
    ForgetFrame();
    if (!REND_MakeTexture(frame_width, frame_height)) {
        return DDERR_GENERIC;
    }
    path = Path::RENDERER;
    return PresentToRenderer(pixels, pitch);
}

// A failure there (no shared memory left) sends the frames to the window surface from then on.
HRESULT PresentToXshm(const void* pixels, LONG pitch) {
    const void* previous = shown_pitch == pitch ? shown_pixels : nullptr;
    switch (XSP_Present(target, pixels, static_cast<int>(pitch), previous, &has_frame)) {
        case XSP_Result::SHOWN:
            return DD_OK;
        case XSP_Result::FAILED:
            break;
    }
    XSP_Close();
    ForgetFrame();
    if (!SURF_Prepare(frame_width, frame_height)) {
        return DDERR_GENERIC;
    }
    path = Path::WINDOW_SURFACE;
    return PresentToSurface(pixels, pitch);
}

}  // namespace

Uint32 DEV_WindowFlags() {
    if (VID_DriverIs("wayland") && !RendererNamed() && REND_GlWouldBeOnCpu(nullptr)) {
        return WLP_WindowFlags();
    }
    return 0;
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
    if (path == Path::NONE) {
        return DDERR_NOEXCLUSIVEMODE;
    }
    frame_width = static_cast<int>(width);
    frame_height = static_cast<int>(height);
    PACE_TakeRate(target);
    return MakeFrameStore() ? DD_OK : DDERR_UNSUPPORTEDMODE;
}

LONG DEV_SurfacePitch(DWORD row_bytes) {
    return static_cast<LONG>((row_bytes + PITCH_ALIGN - 1) / PITCH_ALIGN * PITCH_ALIGN);
}

HRESULT DEV_Present(const void* pixels, LONG pitch, DWORD width, DWORD height) {
    bool ready = false;
    switch (path) {
        case Path::NONE:
            break;
        case Path::WINDOW_SURFACE:
            ready = SURF_Prepared();
            break;
        case Path::RENDERER:
            ready = REND_HasTexture();
            break;
        case Path::WAYLAND_SHM:
            ready = WLP_IsOpen();
            break;
        case Path::X11_SHM:
            ready = XSP_IsOpen();
            break;
    }
    if (lost || !ready) {
        return DDERR_SURFACELOST;
    }
    if (static_cast<int>(width) != frame_width || static_cast<int>(height) != frame_height ||
        pitch < static_cast<LONG>(width * BYTES_PER_PIXEL)) {
        return DDERR_INVALIDPARAMS;
    }
    HRESULT hr = DDERR_GENERIC;
    switch (path) {
        case Path::WINDOW_SURFACE:
            hr = PresentToSurface(pixels, pitch);
            break;
        case Path::RENDERER:
            hr = PresentToRenderer(pixels, pitch);
            break;
        case Path::WAYLAND_SHM:
            hr = PresentToWayland(pixels, pitch);
            break;
        case Path::X11_SHM:
            hr = PresentToXshm(pixels, pitch);
            break;
        case Path::NONE:
            break;
    }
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
    if (path == Path::NONE && !MakePath(target)) {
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
    if (!has_frame || lost) {
        return;
    }
    switch (path) {
        case Path::WINDOW_SURFACE:
            SURF_Redraw(target, shown_pixels, static_cast<int>(shown_pitch));
            break;
        case Path::RENDERER:
            REND_Redraw();
            break;
        case Path::WAYLAND_SHM:
            WLP_Redraw(target, shown_pixels, static_cast<int>(shown_pitch));
            break;
        case Path::X11_SHM:
            XSP_Redraw(target, shown_pixels, static_cast<int>(shown_pitch));
            break;
        case Path::NONE:
            break;
    }
}

void DEV_WindowShown(SDL_Window* window, bool visible) {
    // A hidden Wayland window loses its surface's contents: buffers are laid out afresh.
    if (window == target && !visible && path == Path::WAYLAND_SHM) {
        WLP_Forget();
    }
}

void DEV_LayoutChanged() {
    SURF_Forget();
    if (path == Path::WAYLAND_SHM) {
        WLP_Forget();
    }
    if (path == Path::X11_SHM) {
        XSP_Forget();
    }
}

void DEV_Exposed() {
    // The server painted the background over what was exposed: the next frame is sent whole.
    if (path == Path::X11_SHM) {
        XSP_Forget();
    }
}

bool DEV_ChainMemory(std::size_t stride, DWORD rows, BYTE* buffers[2]) {
    return path == Path::X11_SHM && XSP_ChainMemory(stride, rows, buffers);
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
    DEV_Description description{"window surface", REND_RealVsync(), 0, 0,
                                frame_width,      frame_height};
    if (path == Path::RENDERER) {
        REND_Output(&description.name, &description.out_width, &description.out_height);
    } else if (path == Path::WAYLAND_SHM) {
        // Paced by the compositor's frame callbacks.
        description.name = "wl_shm";
        description.vsync = true;
        WLP_Size(&description.out_width, &description.out_height);
    } else if (path == Path::X11_SHM) {
        description.name = "xshm";
        XSP_Size(&description.out_width, &description.out_height);
    } else {
        SURF_Size(&description.out_width, &description.out_height);
    }
    return description;
}

bool DEV_UsesWindowSurface() {
    return path == Path::WINDOW_SURFACE;
}

int DEV_SentRects(const SDL_Rect** rects) {
    int count = SURF_SentRects(rects);
    return path == Path::WINDOW_SURFACE ? count : 0;
}
