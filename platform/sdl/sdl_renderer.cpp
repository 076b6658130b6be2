// The renderer present path: renderer choice, the frame's texture, the draw, the vsync check
// and the overlays' textures.
#include "platform/sdl/sdl_renderer.h"

#include <cstdint>

#include "platform/desktop/options.h"
#include "platform/desktop/overlay.h"
#include "platform/sdl/sdl_pace.h"
#include "platform/sdl/sdl_rect.h"
#include "platform/sdl/sdl_report.h"
#include "platform/sdl/sdl_video.h"

namespace {

// Vsync is trusted only while it holds presents to at least this share of a refresh period;
// it is checked over this many presents.
constexpr double VSYNC_MIN_SHARE = 0.75;
constexpr int VSYNC_CHECK_FRAMES = 60;
// Names in GL_RENDERER of OpenGL implementations that draw with the CPU.
constexpr const char* SOFTWARE_GL[] = {"llvmpipe", "softpipe", "swrast", "software"};

// Renderers by measurement, per video driver, where SDL's window surface is not to be had.
// On Wayland (no window surface in SDL 2.26) OpenGL ES 2 costs the least CPU when Mesa
// draws it, and is as good as any where a GPU does.
struct DriverRenderer {
    const char* video_driver;
    const char* renderer;
};
constexpr DriverRenderer PREFERRED_RENDERERS[] = {{"wayland", "opengles2"}};

SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
int frame_width = 0;
int frame_height = 0;
bool real_vsync = false;
int vsync_check_count = 0;
std::int64_t vsync_check_start_ns = 0;
// Each overlay's copy of its pixels, made for the renderer in use at the overlay's size.
struct OverlayTexture {
    SDL_Texture* texture;
    int width;
    int height;
};
OverlayTexture overlay_textures[OVERLAY_COUNT] = {};

// The index of the renderer measured best for the current video driver, -1 for SDL's choice.
int PreferredRenderer() {
    for (const DriverRenderer& preferred : PREFERRED_RENDERERS) {
        if (!VID_DriverIs(preferred.video_driver)) {
            continue;
        }
        for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
            SDL_RendererInfo info;
            if (SDL_GetRenderDriverInfo(i, &info) == 0 &&
                SDL_strcasecmp(info.name, preferred.renderer) == 0) {
                return i;
            }
        }
    }
    return -1;
}

void DropOverlayTexture(OverlayTexture* overlay) {
    if (overlay->texture != nullptr) {
        SDL_DestroyTexture(overlay->texture);
        overlay->texture = nullptr;
    }
}

void DropOverlayTextures() {
    for (OverlayTexture& overlay : overlay_textures) {
        DropOverlayTexture(&overlay);
    }
}

// With overlay which shown, draws it over a frame at frame (output pixels) through a texture
// of its own, made on first use. False when the renderer failed.
bool RenderOverlay(int which, SDL_Rect frame) {
    SDL_Rect rect = RECT_ToSdl(OVERLAY_Rect(which, RECT_FromSdl(frame), PACE_NowNs()));
    if (rect.w == 0) {
        return true;
    }
    OverlayTexture& overlay = overlay_textures[which];
    if (overlay.texture != nullptr && (overlay.width != rect.w || overlay.height != rect.h)) {
        DropOverlayTexture(&overlay);
    }
    if (overlay.texture == nullptr) {
        overlay.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                            SDL_TEXTUREACCESS_STREAMING, rect.w, rect.h);
        if (overlay.texture == nullptr) {
            return false;
        }
        SDL_SetTextureBlendMode(overlay.texture, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(overlay.texture, SDL_ScaleModeNearest);
        overlay.width = rect.w;
        overlay.height = rect.h;
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(overlay.texture, nullptr, &pixels, &pitch) != 0) {
        return false;
    }
    // A streaming texture's pixels are not kept between locks: all of it, every time.
    OVERLAY_Draw(which, pixels, pitch, SCALE_Rect{0, 0, rect.w, rect.h}, PACE_PeriodNs(), true,
                 nullptr, 0);
    SDL_UnlockTexture(overlay.texture);
    return SDL_RenderCopy(renderer, overlay.texture, nullptr, &rect) == 0;
}

// The frame where the scale mode puts it, black around it, the overlays over it.
bool DrawFrame() {
    int out_width = 0;
    int out_height = 0;
    SDL_GetRendererOutputSize(renderer, &out_width, &out_height);
    SDL_Rect dest = RECT_ToSdl(OPT_FrameArea(out_width, out_height, frame_width, frame_height));
    if (SDL_SetRenderDrawColor(renderer, 0, 0, 0, SDL_ALPHA_OPAQUE) != 0 ||
        SDL_RenderClear(renderer) != 0 || SDL_RenderCopy(renderer, texture, nullptr, &dest) != 0) {
        REPORT_Failure("Drawing the frame failed");
        return false;
    }
    for (int i = 0; i < OVERLAY_COUNT; ++i) {
        if (!RenderOverlay(i, dest)) {
            REPORT_Failure("Drawing an overlay failed");
        }
    }
    return true;
}

// Some drivers accept vsync and then do not wait (virtual X servers, some compositors): when
// presents come much faster than the refresh rate, vsync is dropped for the pacer.
void CheckVsync() {
    std::int64_t now = PACE_NowNs();
    if (vsync_check_count == 0) {
        vsync_check_start_ns = now;
    }
    if (++vsync_check_count <= VSYNC_CHECK_FRAMES) {
        return;
    }
    double expected =
        static_cast<double>(VSYNC_CHECK_FRAMES) * static_cast<double>(PACE_PeriodNs());
    if (static_cast<double>(now - vsync_check_start_ns) < expected * VSYNC_MIN_SHARE) {
        real_vsync = false;
        SDL_RenderSetVSync(renderer, 0);
        PACE_Restart();
    }
    vsync_check_count = 0;
}

// Takes the renderer made (or says that none could be): vsync where a GPU draws; the software
// renderer's vsync (when it is asked for by name) only emulates it with a coarse timer, so the
// pacer takes over there.
bool Adopt(SDL_Renderer* made) {
    if (made == nullptr) {
        REPORT_Failure("SDL_CreateRenderer failed");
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
    vsync_check_count = 0;
    return true;
}

}  // namespace

bool REND_Make(SDL_Window* window) {
    REND_Drop();
    SDL_Renderer* made = nullptr;
    const Uint32 gpu = SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC;
    int preferred = PreferredRenderer();
    if (preferred >= 0) {
        made = SDL_CreateRenderer(window, preferred, gpu);
    }
    if (made == nullptr) {
        made = SDL_CreateRenderer(window, -1, gpu);
    }
    if (made == nullptr) {
        made = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    return Adopt(made);
}

bool REND_MakeSoftware(SDL_Window* window) {
    REND_Drop();
    return Adopt(SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE));
}

bool REND_MadeGlOnCpu() {
    SDL_RendererInfo info;
    if (renderer == nullptr || SDL_GetRendererInfo(renderer, &info) != 0 ||
        SDL_strncmp(info.name, "opengl", 6) != 0) {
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

void REND_Drop() {
    REND_DropTexture();
    if (renderer != nullptr) {
        DropOverlayTextures();
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
    }
    real_vsync = false;
}

bool REND_MakeTexture(int width, int height) {
    REND_DropTexture();
    frame_width = width;
    frame_height = height;
    // xRGB: the words' top byte is 0, which as alpha would reach the window's own pixels
    // through OpenGL, and a compositor (weston) then shows the frame as transparent.
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                width, height);
    if (texture == nullptr) {
        REPORT_Failure("SDL_CreateTexture failed");
        return false;
    }
    // Blending would mix the frame with what lies under it.
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    return true;
}

void REND_DropTexture() {
    if (texture != nullptr) {
        SDL_DestroyTexture(texture);
        texture = nullptr;
    }
}

bool REND_HasTexture() {
    return texture != nullptr;
}

bool REND_Present(const void* pixels, int pitch, bool* taken) {
    if (SDL_UpdateTexture(texture, nullptr, pixels, pitch) != 0) {
        REPORT_Failure("SDL_UpdateTexture failed");
        return false;
    }
    *taken = true;
    if (!DrawFrame()) {
        return false;
    }
    if (real_vsync) {
        SDL_RenderPresent(renderer);
        CheckVsync();
    } else {
        PACE_Wait();
        SDL_RenderPresent(renderer);
    }
    return true;
}

bool REND_Redraw() {
    if (!DrawFrame()) {
        return false;
    }
    SDL_RenderPresent(renderer);
    return true;
}

bool REND_RealVsync() {
    return real_vsync;
}

void REND_Output(const char** name, int* width, int* height) {
    // The name is the renderer driver's own string, which outlives the renderer.
    SDL_RendererInfo info{};
    SDL_GetRendererOutputSize(renderer, width, height);
    SDL_GetRendererInfo(renderer, &info);
    *name = info.name;
}

namespace {

PATH_Result Present(SDL_Window* /*window*/, const void* pixels, int pitch, const void* /*previous*/,
                    bool* taken) {
    return REND_Present(pixels, pitch, taken) ? PATH_Result::SHOWN : PATH_Result::FAILED;
}

void Redraw(SDL_Window* /*window*/, const void* /*shown*/, int /*shown_pitch*/) {
    REND_Redraw();
}

PATH_Output Describe() {
    PATH_Output output{"", real_vsync, 0, 0};
    REND_Output(&output.name, &output.width, &output.height);
    return output;
}

// The texture keeps the frame and the renderer draws the whole output each time: nothing to
// forget.
constexpr PATH_Row ROW = {
    REND_Make,       REND_MakeTexture, nullptr,  Present, Redraw,
    [](PATH_Why) {}, REND_Drop,        Describe, nullptr,
};

}  // namespace

const PATH_Row* REND_Row() {
    return &ROW;
}
