// bandroll's frame path on Wayland through the wl_shm present (platform/wayland/wayland_buffers.h),
// for measure.sh and the Wayland present test: an SDL window made without GL, and per frame the
// program's work: FFX_Update into the Framebuffer, the row copy into a back buffer, then the
// band's rows (and the rows the buffer is behind by) scaled into the free wl_shm buffer, which
// holds the frame's rectangle (the bars are the present's backdrop).
//
//   wlshm_present [--window | --chain MS]   (in a directory holding image.raw; runs until killed
//                                            or quit)
//
// Full screen unless --window (a 640 x 480 window, with libdecor's frame). --chain MS makes the
// back buffers the present's chain memory (WLBUF_ChainMemory) and shows them as they are where
// they fit 1:1, the program's way there: the buffer drawn next is waited for MS ms at most, then
// moved onto a copy (0: nearly every frame, for the test of that move). Prints "wlshm_present
// WxH scale S" once the first frame is committed; exits 1 with a line when the compositor goes
// away.
#include <SDL.h>
#include <SDL_syswm.h>
#include <SDL_vulkan.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/common/scale_rows.h"
#include "bench/sdl/floor.h"
#include "effect/effect.h"
#include "platform/wayland/wayland_buffers.h"

namespace {

using floor_common::HEIGHT;
using floor_common::WIDTH;
constexpr int OPEN_TIMEOUT_MS = 2000;
// A hidden window gets no frame callbacks: look at the events this often meanwhile.
constexpr int FRAME_TIMEOUT_MS = 100;
constexpr int BUFFER_TIMEOUT_MS = 100;

int Fail(const char* what, const std::string& why) {
    std::fprintf(stderr, "wlshm_present: %s: %s\n", what, why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const bool windowed = argc > 1 && std::strcmp(argv[1], "--window") == 0;
    const int chain_wait_ms =
        argc > 2 && std::strcmp(argv[1], "--chain") == 0 ? std::atoi(argv[2]) : -1;
    std::vector<std::uint32_t> framebuffer(std::size_t{WIDTH} * HEIGHT);
    std::vector<std::uint32_t> own_back(std::size_t{WIDTH} * HEIGHT);
    std::uint32_t* backs[2] = {own_back.data(), own_back.data()};
    auto* frame_bytes = reinterpret_cast<std::uint8_t*>(framebuffer.data());
    if (FFX_Init(frame_bytes) == 0) {
        return Fail("image.raw", "cannot be read");
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
    // libdecor draws the frame of a window where the compositor draws none, but loads about
    // 11 MB of libraries and buffers: only for a window that starts windowed.
    // SDL_VIDEO_WAYLAND_ALLOW_LIBDECOR=1 in the environment asks for it anyway.
    SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, windowed ? "1" : "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        return Fail("SDL_Init", SDL_GetError());
    }
    // Made as a Vulkan window on the stand-in library: SDL then makes no EGL surface.
    if (SDL_Vulkan_LoadLibrary(WAYLAND_STUB_PATH) != 0) {
        return Fail("SDL_Vulkan_LoadLibrary", SDL_GetError());
    }
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_VULKAN;
    flags |= windowed ? SDL_WINDOW_RESIZABLE : SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* window = SDL_CreateWindow("wlshm_present", SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, WIDTH, HEIGHT, flags);
    if (window == nullptr) {
        return Fail("SDL_CreateWindow", SDL_GetError());
    }
    SDL_ShowCursor(SDL_DISABLE);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) {
        return Fail("SDL_GetWindowWMInfo", "not a Wayland window");
    }
    std::string why;
    if (!WLBUF_Open(info.info.wl.display, info.info.wl.surface, OPEN_TIMEOUT_MS, &why)) {
        return Fail("WLBUF_Open", why);
    }
    unsigned char* chain[2] = {nullptr, nullptr};
    if (chain_wait_ms >= 0) {
        if (!WLBUF_ChainMemory(WIDTH, HEIGHT, WIDTH * 4, chain)) {
            return Fail("WLBUF_ChainMemory", "no memory");
        }
        backs[0] = reinterpret_cast<std::uint32_t*>(chain[0]);
        backs[1] = reinterpret_cast<std::uint32_t*>(chain[1]);
    }
    int drawn = 0;  // the chain buffer drawn into next

    int width = 0;
    int height = 0;
    scale_rows::Area area;
    std::vector<int> column_of;
    bool told = false;
    for (;;) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) {
                WLBUF_Close();
                SDL_Quit();
                return 0;
            }
        }
        int w = 0;
        int h = 0;
        int pw = 0;
        int ph = 0;
        SDL_GetWindowSize(window, &w, &h);
        SDL_GetWindowSizeInPixels(window, &pw, &ph);
        if (pw != width || ph != height) {
            width = pw;
            height = ph;
            area = scale_rows::Letterbox(width, height, WIDTH, HEIGHT);
            column_of.resize(area.w);
            for (int x = 0; x < area.w; ++x) {
                column_of[x] = static_cast<int>(std::int64_t{x} * WIDTH / area.w);
            }
            const int scale = w > 0 ? pw / w : 1;
            if (WLBUF_Configure(width, height, scale, {area.x, area.y, area.w, area.h}, 0, &why) !=
                WLBUF_LAID_OUT) {
                return Fail("WLBUF_Configure", why);
            }
        }
        WLBUF_Status status = WLBUF_WaitFrame(FRAME_TIMEOUT_MS);
        if (status == WLBUF_TIMEOUT) {
            continue;
        }
        if (status == WLBUF_LOST) {
            return Fail("the Wayland display", "lost");
        }
        std::uint32_t* back = backs[drawn];
        const int band0 = scale_rows::FirstShowing(FFX_BAND_TOP, HEIGHT, area.h);
        const int band1 = scale_rows::FirstShowing(FFX_BAND_BOTTOM, HEIGHT, area.h);
        WLBUF_Target target;
        const bool direct = chain_wait_ms >= 0 && WLBUF_ChainFits(drawn, WIDTH * 4);
        if (!direct) {
            status = WLBUF_Begin(&target, BUFFER_TIMEOUT_MS);
            if (status == WLBUF_LOST) {
                return Fail("the Wayland display", "lost");
            }
            if (status == WLBUF_TIMEOUT) {
                continue;
            }
        }
        FFX_Update(frame_bytes, 0.0f);
        for (int y = 0; y < HEIGHT; ++y) {  // the present's row copy, as the program makes it
            std::memcpy(back + std::size_t(y) * WIDTH, framebuffer.data() + std::size_t(y) * WIDTH,
                        WIDTH * 4);
        }
        if (direct) {
            // The back buffer is shown as it is; the one drawn next must be out of the
            // compositor's hands first.
            if (WLBUF_CommitChain(drawn, band0, band1) == WLBUF_LOST ||
                WLBUF_FreeChain(1 - drawn, chain_wait_ms) == WLBUF_LOST) {
                return Fail("the Wayland display", "lost");
            }
            drawn = 1 - drawn;
        } else {
            // Rows to write: the band, and whatever the buffer is behind by.
            int y0 = band0;
            int y1 = band1;
            if (target.stale_top < target.stale_bottom) {
                y0 = std::min(y0, target.stale_top);
                y1 = std::max(y1, target.stale_bottom);
            }
            const scale_rows::Area whole{0, 0, area.w, area.h};
            scale_rows::Scale(back, WIDTH, HEIGHT, WIDTH * 4, target.pixels, target.pitch, whole,
                              column_of, y0, y1);
            if (WLBUF_Commit(band0, band1) == WLBUF_LOST) {
                return Fail("the Wayland display", "lost");
            }
        }
        if (!told) {
            std::printf("wlshm_present %dx%d scale %d\n", width, height, w > 0 ? pw / w : 1);
            std::fflush(stdout);
            told = true;
        }
    }
}
