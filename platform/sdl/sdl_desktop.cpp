// The SDL2 backend's desktop keys and window modes: full screen or a window on the chosen
// display, the keys it handles before the program sees them, and the --verbose line.
#include <cstdio>
#include <ctime>
#include <string>

#include <SDL.h>

#include "platform/backend.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_desktop.h"

namespace {

constexpr DESK_Scale NEXT_SCALE[] = {DESK_Scale::INTEGER, DESK_Scale::STRETCH, DESK_Scale::FIT};

struct DesktopData {
    bool full_screen = true;
    bool started = false;
    // Whether the window has been a window yet: the first time it gets the option's size,
    // later SDL puts back whatever size the user gave it.
    bool windowed_before = false;
    bool verbose_said = false;
    // The window's size and place to go back to, and whether it is still to be centred.
    SDL_Rect windowed{0, 0, 0, 0};
    bool centre = true;
};
DesktopData data;

SDL_Window* MainWindow() {
    return BACKEND_SdlWindow(PLAT_MainWindow());
}

// A window as the user asked for it: decorated, resizable, the option's size centred on its
// display the first time, and the size and place it had when it last went full screen after.
// Both are set by hand because without a window manager SDL puts back neither.
void MakeWindowed(SDL_Window* window) {
    SDL_SetWindowBordered(window, SDL_TRUE);
    SDL_SetWindowResizable(window, SDL_TRUE);
    if (!data.windowed_before) {
        const DESK_Options& options = DESK_CurrentOptions();
        data.windowed = SDL_Rect{0, 0, options.window_width, options.window_height};
        data.windowed_before = true;
        data.centre = true;
    }
    int display = SDL_GetWindowDisplayIndex(window);
    display = display >= 0 ? display : DESK_TargetDisplay();
    SDL_SetWindowSize(window, data.windowed.w, data.windowed.h);
    if (data.centre) {
        SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                              SDL_WINDOWPOS_CENTERED_DISPLAY(display));
    } else {
        SDL_SetWindowPosition(window, data.windowed.x, data.windowed.y);
    }
}

void ToggleFullScreen() {
    SDL_Window* window = MainWindow();
    if (window == nullptr) {
        return;
    }
    bool full = !data.full_screen;
    if (full) {
        SDL_GetWindowPosition(window, &data.windowed.x, &data.windowed.y);
        SDL_GetWindowSize(window, &data.windowed.w, &data.windowed.h);
        data.centre = false;
        // Borderless over the whole display first, as the window was made: without a window
        // manager nobody else would size a window to the display.
        SDL_Rect bounds{0, 0, 0, 0};
        int display = SDL_GetWindowDisplayIndex(window);
        if (SDL_GetDisplayBounds(display >= 0 ? display : 0, &bounds) == 0) {
            SDL_SetWindowBordered(window, SDL_FALSE);
            SDL_SetWindowResizable(window, SDL_FALSE);
            SDL_SetWindowPosition(window, bounds.x, bounds.y);
            SDL_SetWindowSize(window, bounds.w, bounds.h);
        }
        if (SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            BACKEND_SdlReportFailure("Full screen failed");
            return;
        }
    } else {
        if (SDL_SetWindowFullscreen(window, 0) != 0) {
            BACKEND_SdlReportFailure("Leaving full screen failed");
            return;
        }
        MakeWindowed(window);
    }
    data.full_screen = full;
    BACKEND_SdlRedraw();
}

void Screenshot() {
    const void* pixels = nullptr;
    int pitch = 0;
    int width = 0;
    int height = 0;
    if (!BACKEND_SdlShownFrame(&pixels, &pitch, &width, &height)) {
        pixels = nullptr;
    }
    std::string line;
    DESK_SaveScreenshot(".", std::time(nullptr), pixels, pitch, width, height, &line);
    std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace

bool DESK_FullScreen() {
    if (!data.started) {
        data.started = true;
        data.full_screen = !DESK_CurrentOptions().window;
    }
    return data.full_screen;
}

void DESK_WindowPlacement(int width, int height, SDL_Rect* rect, Uint32* flags) {
    int display = DESK_TargetDisplay();
    *flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
    if (DESK_FullScreen()) {
        // Borderless over the whole display until the device makes it full screen.
        SDL_Rect bounds{0, 0, width, height};
        SDL_GetDisplayBounds(display, &bounds);
        *rect = SDL_Rect{bounds.x, bounds.y, width, height};
        *flags |= SDL_WINDOW_BORDERLESS;
        return;
    }
    const DESK_Options& options = DESK_CurrentOptions();
    *rect = SDL_Rect{static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display)),
                     static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display)),
                     options.window_width, options.window_height};
    *flags |= SDL_WINDOW_RESIZABLE;
    data.windowed_before = true;
}

bool DESK_HandleKey(const SDL_KeyboardEvent& key) {
    SDL_Keycode code = key.keysym.sym;
    bool alt_enter =
        (code == SDLK_RETURN || code == SDLK_KP_ENTER) && (key.keysym.mod & KMOD_ALT) != 0;
    if (code != SDLK_F3 && code != SDLK_F10 && code != SDLK_F11 && code != SDLK_F12 && !alt_enter) {
        return false;
    }
    // Held down, each acts once.
    if (key.repeat != 0) {
        return true;
    }
    if (code == SDLK_F11 || alt_enter) {
        ToggleFullScreen();
    } else if (code == SDLK_F10) {
        DESK_SetScaleMode(NEXT_SCALE[static_cast<int>(DESK_ScaleMode())]);
        BACKEND_SdlLayoutChanged();
        BACKEND_SdlRedraw();
    } else if (code == SDLK_F12) {
        Screenshot();
    } else {
        DESK_GraphToggle();
        BACKEND_SdlRedraw();
    }
    return true;
}

bool DESK_StartLineDue() {
    return DESK_CurrentOptions().verbose && !data.verbose_said;
}

void DESK_SayStart(const char* renderer, bool vsync, int refresh_hz, int out_width, int out_height,
                   SDL_Rect frame, int frame_width, int frame_height) {
    if (!DESK_StartLineDue()) {
        return;
    }
    data.verbose_said = true;
    SDL_Window* window = MainWindow();
    int display = window != nullptr ? SDL_GetWindowDisplayIndex(window) : -1;
    SDL_DisplayMode mode{};
    SDL_GetCurrentDisplayMode(display >= 0 ? display : 0, &mode);
    const char* name = SDL_GetDisplayName(display >= 0 ? display : 0);
    double factor = frame_width > 0 ? static_cast<double>(frame.w) / frame_width : 0.0;
    double factor_y = frame_height > 0 ? static_cast<double>(frame.h) / frame_height : 0.0;
    char refresh[32] = "an unreported refresh";
    if (mode.refresh_rate > 0) {
        std::snprintf(refresh, sizeof refresh, "%d Hz", mode.refresh_rate);
    }
    char scale[64];
    if (factor == factor_y) {
        std::snprintf(scale, sizeof scale, "x%.2f", factor);
    } else {
        std::snprintf(scale, sizeof scale, "x%.2f by x%.2f", factor, factor_y);
    }
    std::fprintf(stderr,
                 "bandroll: video %s, renderer %s, display %d (%s) %dx%d at %s, %s %dx%d "
                 "pixels, scale %s %s, flips paced by %s",
                 SDL_GetCurrentVideoDriver(), renderer, display, name != nullptr ? name : "?",
                 mode.w, mode.h, refresh, data.full_screen ? "full screen" : "window", out_width,
                 out_height, DESK_ScaleName(DESK_ScaleMode()), scale,
                 vsync ? "vsync" : "the pacer");
    if (!vsync) {
        std::fprintf(stderr, " at %d Hz", refresh_hz);
    }
    std::fputc('\n', stderr);
}
