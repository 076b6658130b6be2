// The SDL2 backend's display half: the device on a renderer, the frame as a streaming texture
// scaled to the window, and flips paced at the display's refresh rate.
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

#include <SDL.h>

#include "platform/backend.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_desktop.h"
#include "platform/surfaces.h"

namespace {

constexpr int DEFAULT_REFRESH_HZ = 60;
constexpr std::int64_t NS_PER_S = 1'000'000'000;
// Vsync is trusted only while it holds presents to at least this share of a refresh period;
// it is checked over this many presents.
constexpr double VSYNC_MIN_SHARE = 0.75;
constexpr int VSYNC_CHECK_FRAMES = 60;
constexpr DWORD MAX_FRAME_SIDE = 16384;
constexpr DWORD BYTES_PER_PIXEL = 4;
constexpr DWORD PITCH_ALIGN = 64;
// Names in GL_RENDERER of OpenGL implementations that draw with the CPU.
constexpr const char* SOFTWARE_GL[] = {"llvmpipe", "softpipe", "swrast", "software"};

SDL_Window* target = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
int frame_width = 0;
int frame_height = 0;
bool lost = false;
bool has_frame = false;
// The frame the last flip showed, for screenshots: the layer keeps it as its front buffer.
const void* shown_pixels = nullptr;
LONG shown_pitch = 0;
bool real_vsync = false;
int refresh_hz = DEFAULT_REFRESH_HZ;
std::int64_t next_deadline_ns = 0;
int vsync_check_count = 0;
std::int64_t vsync_check_start_ns = 0;

std::int64_t NowNs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * NS_PER_S + now.tv_nsec;
}

std::int64_t PeriodNs() {
    return NS_PER_S / refresh_hz;
}

int DisplayRefresh(SDL_Window* window) {
    SDL_DisplayMode mode;
    int index = SDL_GetWindowDisplayIndex(window);
    if (index >= 0 && SDL_GetCurrentDisplayMode(index, &mode) == 0 && mode.refresh_rate > 0) {
        return mode.refresh_rate;
    }
    return DEFAULT_REFRESH_HZ;
}

void DropTexture() {
    if (texture != nullptr) {
        SDL_DestroyTexture(texture);
        texture = nullptr;
    }
    has_frame = false;
    shown_pixels = nullptr;
}

void DropRenderer() {
    DropTexture();
    DESK_GraphForget();
    if (renderer != nullptr) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
    }
    target = nullptr;
    lost = false;
    next_deadline_ns = 0;
}

// Whether the renderer is OpenGL drawn by the CPU (Mesa's llvmpipe on a machine without a GPU
// driver, or under a virtual X server): SDL's software renderer then does the same work for a
// fraction of the CPU.
bool DrawsGlInSoftware(SDL_Renderer* made) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(made, &info) != 0 || SDL_strncmp(info.name, "opengl", 6) != 0) {
        return false;
    }
    using GetString = const unsigned char* (*)(unsigned int);
    constexpr unsigned int GL_RENDERER_NAME = 0x1F01;
    auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const char* name = get_string != nullptr
                           ? reinterpret_cast<const char*>(get_string(GL_RENDERER_NAME))
                           : nullptr;
    if (name == nullptr) {
        return false;
    }
    for (const char* software : SOFTWARE_GL) {
        if (SDL_strcasestr(name, software) != nullptr) {
            return true;
        }
    }
    return false;
}

// A GPU renderer with vsync where there is one, SDL's software renderer otherwise; a renderer
// the user names in SDL_RENDER_DRIVER is kept as it is. The software renderer's vsync (when
// asked for by name) only emulates it with a coarse timer, so the pacer takes over there.
bool MakeRenderer(SDL_Window* window) {
    DropRenderer();
    SDL_Renderer* made =
        SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (made != nullptr && SDL_getenv("SDL_RENDER_DRIVER") == nullptr && DrawsGlInSoftware(made)) {
        SDL_DestroyRenderer(made);
        made = nullptr;
    }
    if (made == nullptr) {
        made = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (made == nullptr) {
        BACKEND_SdlReportFailure("SDL_CreateRenderer failed");
        return false;
    }
    SDL_RendererInfo info;
    SDL_GetRendererInfo(made, &info);
    real_vsync =
        (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 && (info.flags & SDL_RENDERER_SOFTWARE) == 0;
    if (!real_vsync) {
        SDL_RenderSetVSync(made, 0);
    }
    renderer = made;
    target = window;
    refresh_hz = DisplayRefresh(window);
    vsync_check_count = 0;
    return true;
}

bool MakeTexture() {
    DropTexture();
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                frame_width, frame_height);
    if (texture == nullptr) {
        BACKEND_SdlReportFailure("SDL_CreateTexture failed");
        return false;
    }
    // The words' top byte is 0: blending would make the whole frame transparent.
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    return true;
}

// Where the scale mode puts the frame in the output.
SDL_Rect FrameArea() {
    int out_width = 0;
    int out_height = 0;
    SDL_GetRendererOutputSize(renderer, &out_width, &out_height);
    return DESK_FrameRect(out_width, out_height, frame_width, frame_height, DESK_ScaleMode());
}

bool DrawFrame() {
    SDL_Rect area = FrameArea();
    if (SDL_SetRenderDrawColor(renderer, 0, 0, 0, SDL_ALPHA_OPAQUE) != 0 ||
        SDL_RenderClear(renderer) != 0 || SDL_RenderCopy(renderer, texture, nullptr, &area) != 0) {
        BACKEND_SdlReportFailure("Drawing the frame failed");
        return false;
    }
    if (!DESK_GraphRender(renderer, area, PeriodNs())) {
        BACKEND_SdlReportFailure("Drawing the timing graph failed");
    }
    return true;
}

// Sleeps to the deadline itself and spins not at all: waking some tens of microseconds late
// (the kernel's timer slack) shows nowhere, since no real vertical blank is being hit, while
// even a short spin before every deadline showed as a few percent of the process's CPU.
void SleepUntil(std::int64_t deadline_ns) {
    timespec wake{static_cast<time_t>(deadline_ns / NS_PER_S),
                  static_cast<long>(deadline_ns % NS_PER_S)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
    }
}

// Holds flips to one per refresh period. A flip more than a period late shows at once and
// starts the schedule afresh, so a stall is not followed by a burst.
void Pace() {
    std::int64_t now = NowNs();
    std::int64_t period = PeriodNs();
    if (next_deadline_ns == 0 || now > next_deadline_ns + period) {
        next_deadline_ns = now;
    } else if (now < next_deadline_ns) {
        SleepUntil(next_deadline_ns);
    }
    next_deadline_ns += period;
}

// Some drivers accept vsync and then do not wait (virtual X servers, some compositors): when
// presents come much faster than the refresh rate, vsync is dropped for the pacer.
void CheckVsync() {
    std::int64_t now = NowNs();
    if (vsync_check_count == 0) {
        vsync_check_start_ns = now;
    }
    if (++vsync_check_count <= VSYNC_CHECK_FRAMES) {
        return;
    }
    double expected = static_cast<double>(VSYNC_CHECK_FRAMES) * static_cast<double>(PeriodNs());
    if (static_cast<double>(now - vsync_check_start_ns) < expected * VSYNC_MIN_SHARE) {
        real_vsync = false;
        SDL_RenderSetVSync(renderer, 0);
        next_deadline_ns = 0;
    }
    vsync_check_count = 0;
}

}  // namespace

void BACKEND_SdlWindowMade(SDL_Window* window) {
    MakeRenderer(window);
}

void BACKEND_SdlWindowGone(SDL_Window* window) {
    if (window == target) {
        DropRenderer();
    }
}

void BACKEND_SdlRenderReset() {
    lost = true;
    PLAT_LoseSurfaces();
}

void BACKEND_SdlRedraw() {
    if (renderer != nullptr && has_frame && !lost && DrawFrame()) {
        SDL_RenderPresent(renderer);
    }
}

bool BACKEND_SdlRealVsync() {
    return real_vsync;
}

int BACKEND_SdlRefreshRate() {
    return refresh_hz;
}

HRESULT BACKEND_CreateDevice() {
    return BACKEND_SdlVideoReady() ? DD_OK : DDERR_GENERIC;
}

HRESULT BACKEND_SetCooperativeLevel(HWND hwnd, DWORD flags) {
    SDL_Window* window = BACKEND_SdlWindow(hwnd);
    if (window == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    // Desktop full screen: a real mode switch misbehaves without a window manager and
    // disturbs other monitors; the frame is scaled instead.
    bool full_screen =
        (flags & DDSCL_FULLSCREEN) != 0 && (flags & DDSCL_EXCLUSIVE) != 0 && DESK_FullScreen();
    if (SDL_SetWindowFullscreen(window, full_screen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        BACKEND_SdlReportFailure("SDL_SetWindowFullscreen failed");
        return DDERR_GENERIC;
    }
    if (window != target && (!MakeRenderer(window) || (frame_width != 0 && !MakeTexture()))) {
        return DDERR_GENERIC;
    }
    return DD_OK;
}

HRESULT BACKEND_SetDisplayMode(DWORD width, DWORD height, DWORD bpp) {
    if (bpp != 32 || width == 0 || height == 0 || width > MAX_FRAME_SIDE ||
        height > MAX_FRAME_SIDE) {
        return DDERR_UNSUPPORTEDMODE;
    }
    if (renderer == nullptr) {
        return DDERR_NOEXCLUSIVEMODE;
    }
    frame_width = static_cast<int>(width);
    frame_height = static_cast<int>(height);
    refresh_hz = DisplayRefresh(target);
    return MakeTexture() ? DD_OK : DDERR_UNSUPPORTEDMODE;
}

LONG BACKEND_SurfacePitch(DWORD row_bytes) {
    return static_cast<LONG>((row_bytes + PITCH_ALIGN - 1) / PITCH_ALIGN * PITCH_ALIGN);
}

HRESULT BACKEND_Present(const void* pixels, LONG pitch, DWORD width, DWORD height) {
    if (lost || renderer == nullptr || texture == nullptr) {
        return DDERR_SURFACELOST;
    }
    if (static_cast<int>(width) != frame_width || static_cast<int>(height) != frame_height ||
        pitch < static_cast<LONG>(width * BYTES_PER_PIXEL)) {
        return DDERR_INVALIDPARAMS;
    }
    if (SDL_UpdateTexture(texture, nullptr, pixels, pitch) != 0) {
        BACKEND_SdlReportFailure("SDL_UpdateTexture failed");
        return DDERR_GENERIC;
    }
    has_frame = true;
    if (!DrawFrame()) {
        return DDERR_GENERIC;
    }
    if (real_vsync) {
        SDL_RenderPresent(renderer);
        CheckVsync();
    } else {
        Pace();
        SDL_RenderPresent(renderer);
    }
    shown_pixels = pixels;
    shown_pitch = pitch;
    DESK_GraphFlipped(NowNs());
    if (DESK_StartLineDue()) {
        int out_width = 0;
        int out_height = 0;
        SDL_GetRendererOutputSize(renderer, &out_width, &out_height);
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer, &info);
        DESK_SayStart(info.name, real_vsync, refresh_hz, out_width, out_height, FrameArea(),
                      frame_width, frame_height);
    }
    return DD_OK;
}

HRESULT BACKEND_Restore() {
    if (target == nullptr) {
        return DDERR_GENERIC;
    }
    if (renderer == nullptr && !MakeRenderer(target)) {
        return DDERR_GENERIC;
    }
    if (frame_width != 0 && !MakeTexture()) {
        return DDERR_GENERIC;
    }
    lost = false;
    return DD_OK;
}

bool BACKEND_SdlShownFrame(const void** pixels, int* pitch, int* width, int* height) {
    if (shown_pixels == nullptr || lost) {
        return false;
    }
    *pixels = shown_pixels;
    *pitch = static_cast<int>(shown_pitch);
    *width = frame_width;
    *height = frame_height;
    return true;
}
