// The floor for presenting, measured beside bandroll by measure.sh: a bare SDL loop that only
// uploads one 640x480 streaming texture and presents it, scaled to a desktop-full-screen window,
// once per refresh period.
//
//   present_floor SECONDS
//
// Prints "fps F cpu C% renderer NAME vsync V" for SECONDS after a second of warm-up.
#include <SDL.h>

#include <sys/resource.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr double kWarmUpSeconds = 1.0;

double Now() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double CpuSeconds() {
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void SleepUntil(double deadline) {
    timespec wake{
        static_cast<time_t>(deadline),
        static_cast<long>((deadline - static_cast<double>(static_cast<time_t>(deadline))) * 1e9)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
    }
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init failed: %s\n", SDL_GetError());
        return 1;
    }
    // Shows the software renderer's frames as bandroll does on X11: without an OpenGL texture.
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
    bool vsync =
        (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 && (info.flags & SDL_RENDERER_SOFTWARE) == 0;
    if (!vsync) {
        SDL_RenderSetVSync(renderer, 0);
    }
    SDL_RenderSetLogicalSize(renderer, kWidth, kHeight);
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    std::vector<std::uint32_t> frame(kWidth * kHeight, 0x00336699);

    double period = 1.0 / (mode.refresh_rate > 0 ? mode.refresh_rate : 60);
    double deadline = Now();
    double start = 0;
    double cpu_start = 0;
    long frames = 0;
    double began = Now();
    for (;;) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        double now = Now();
        if (start == 0 && now - began >= kWarmUpSeconds) {
            start = now;
            cpu_start = CpuSeconds();
            frames = 0;
        }
        if (start != 0 && now - start >= seconds) {
            break;
        }
        frame[static_cast<std::size_t>(frames) % frame.size()] ^= 0x00FFFFFF;
        SDL_UpdateTexture(texture, nullptr, frame.data(), kWidth * 4);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        if (!vsync) {
            if (now < deadline) {
                SleepUntil(deadline);
            }
            deadline = (now > deadline + period ? now : deadline) + period;
        }
        SDL_RenderPresent(renderer);
        ++frames;
    }
    double elapsed = Now() - start;
    std::printf("fps %.1f cpu %.1f%% renderer %s vsync %d\n", static_cast<double>(frames) / elapsed,
                100.0 * (CpuSeconds() - cpu_start) / elapsed, info.name, vsync ? 1 : 0);
    SDL_Quit();
    return 0;
}
