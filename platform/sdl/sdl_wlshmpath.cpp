// The Wayland shared-memory present path's row: the SDL window's handles, sizes and state
// handed to platform/wayland/, and the process ended there when the compositor is gone.
#include "platform/sdl/sdl_wlshmpath.h"

#include <cstdio>
#include <cstdlib>

#include "platform/sdl/sdl_native.h"
#include "platform/sdl/sdl_pace.h"
#include "platform/sdl/sdl_report.h"
#include "platform/sdl/sdl_wayland.h"
#include "platform/wayland/wayland_present.h"

namespace {

// The window's states the compositor applies only with a commit of SDL's surface.
constexpr Uint32 WINDOW_STATE =
    SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED;

WLPRES_Window WindowOf(SDL_Window* window) {
    WLPRES_Window seen{};
    SDL_GetWindowSize(window, &seen.width, &seen.height);
    SDL_GetWindowSizeInPixels(window, &seen.pixels_wide, &seen.pixels_high);
    seen.state = SDL_GetWindowFlags(window) & WINDOW_STATE;
    return seen;
}

[[noreturn]] void EndRefused() {
    std::fputs("bandroll: no frame can be shown without memory for the window's buffers: ending\n",
               stderr);
    std::exit(REPORT_IMMEDIATE_EXIT);
}

// Nothing on a desktop needs putting back once the compositor is gone.
PATH_Result Answer(WLPRES_Result result) {
    switch (result) {
        case WLPRES_Result::SHOWN:
        case WLPRES_Result::SKIPPED:
            return PATH_Result::SHOWN;
        case WLPRES_Result::FAILED:
            break;
        case WLPRES_Result::NO_MEMORY:
            // No other path can show this window (a renderer's buffers need the same memory, and
            // Mesa's would end the process at the file-size limit): a refusal, not a blank run.
            EndRefused();
        case WLPRES_Result::LOST:
            WAYLAND_EndOnLost();
    }
    return PATH_Result::FAILED;
}

bool Open(SDL_Window* window) {
    NATIVE_Wayland wayland;
    return (SDL_GetWindowFlags(window) & SDL_WINDOW_VULKAN) != 0 &&
           NATIVE_WaylandOf(window, &wayland) &&
           WLPRES_Open(wayland.display, wayland.surface, WLPRES_Pacing{PACE_PeriodNs});
}

bool ChainMemory(std::size_t stride, DWORD rows, BYTE* buffers[2]) {
    return WLPRES_ChainMemory(stride, static_cast<int>(rows), buffers);
}

PATH_Result Present(SDL_Window* window, const void* pixels, int pitch, const void* previous,
                    bool* taken) {
    return Answer(WLPRES_Present(WindowOf(window), pixels, pitch, previous, taken));
}

void Redraw(SDL_Window* window, const void* shown, int shown_pitch) {
    Answer(WLPRES_Redraw(WindowOf(window), shown, shown_pitch));
}

// A hidden Wayland window loses its surface's contents: buffers are laid out afresh.
void Forget(PATH_Why why) {
    if (why == PATH_Why::LAYOUT || why == PATH_Why::HIDDEN) {
        WLPRES_Forget();
    }
}

// Paced by the compositor's frame callbacks.
PATH_Output Describe() {
    PATH_Output output{"wl_shm", true, 0, 0};
    WLPRES_Size(&output.width, &output.height);
    return output;
}

constexpr PATH_Row ROW = {
    Open, WLPRES_Prepare, ChainMemory, Present, Redraw, Forget, WLPRES_Close, Describe, nullptr,
};

}  // namespace

const PATH_Row* WLP_Row() {
    return &ROW;
}
