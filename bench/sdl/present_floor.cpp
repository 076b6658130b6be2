// The bare SDL loop measure.sh runs beside bandroll: one 640x480 streaming texture, filled each
// frame with the same picture and roll as bandroll's in one pass, presented scaled to a
// desktop-full-screen window on SDL's own renderer choice (or SDL_RENDER_DRIVER's), with vsync
// where the renderer has it and a 60 Hz deadline otherwise.
//
//   present_floor     (in a directory holding image.raw; runs until SIGINT or SIGTERM)
//
// Prints "renderer NAME vsync V" once it presents.
#include <SDL.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "bench/sdl/floor.h"

namespace {

using namespace floor_common;

// The picture with its band rolled by offset rows, into rows pitch bytes apart.
void DrawFrame(const std::vector<std::uint32_t>& picture, int offset, void* pixels, int pitch) {
    for (int y = 0; y < HEIGHT; ++y) {
        auto* out = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) +
                                                     std::ptrdiff_t{y} * pitch);
        const std::uint32_t* row = picture.data() + std::ptrdiff_t{y} * WIDTH;
        if (y < BAND_TOP || y >= BAND_BOTTOM) {
            std::memcpy(out, row, WIDTH * 4);
            continue;
        }
        const int from = BAND_TOP + (y - BAND_TOP + offset) % BAND_HEIGHT;
        std::memcpy(out, row, BAND_LEFT * 4);
        std::memcpy(out + BAND_LEFT, picture.data() + std::ptrdiff_t{from} * WIDTH + BAND_LEFT,
                    (BAND_RIGHT - BAND_LEFT) * 4);
        std::memcpy(out + BAND_RIGHT, row + BAND_RIGHT, (WIDTH - BAND_RIGHT) * 4);
    }
}

}  // namespace

int main() {
    std::vector<std::uint32_t> picture;
    if (!LoadPicture(&picture)) {
        return 1;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init failed: %s\n", SDL_GetError());
        return 1;
    }
    // The software renderer's frames go to X11 as shared-memory images, not through OpenGL.
    if (SDL_strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    SDL_DisplayMode mode;
    SDL_GetDesktopDisplayMode(0, &mode);
    SDL_Window* window = SDL_CreateWindow("present_floor", 0, 0, mode.w, mode.h,
                                          SDL_WINDOW_BORDERLESS | SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (window == nullptr) {
        std::fprintf(stderr, "SDL_CreateWindow failed: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Renderer* renderer =
        SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (renderer == nullptr) {
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer == nullptr) {
        std::fprintf(stderr, "SDL_CreateRenderer failed: %s\n", SDL_GetError());
        return 1;
    }
    SDL_RendererInfo info;
    SDL_GetRendererInfo(renderer, &info);
    const bool vsync =
        (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 && (info.flags & SDL_RENDERER_SOFTWARE) == 0;
    if (!vsync) {
        SDL_RenderSetVSync(renderer, 0);
    }
    SDL_RenderSetLogicalSize(renderer, WIDTH, HEIGHT);
    // xRGB: as alpha, the words' top byte 0 would make a compositor show the frame transparent.
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888,
                                             SDL_TEXTUREACCESS_STREAMING, WIDTH, HEIGHT);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    std::printf("renderer %s vsync %d\n", info.name, vsync ? 1 : 0);
    std::fflush(stdout);

    const std::int64_t period = 1'000'000'000LL / (mode.refresh_rate > 0 ? mode.refresh_rate : 60);
    std::int64_t deadline = NowNs();
    int counter = 8;
    for (;;) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) {
                SDL_Quit();
                return 0;
            }
        }
        ++counter;
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
            DrawFrame(picture, counter % BAND_HEIGHT, pixels, pitch);
            SDL_UnlockTexture(texture);
        }
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        if (!vsync) {
            const std::int64_t now = NowNs();
            if (now < deadline) {
                SleepUntil(deadline);
            }
            deadline = (now > deadline + period ? now : deadline) + period;
        }
        SDL_RenderPresent(renderer);
    }
}
