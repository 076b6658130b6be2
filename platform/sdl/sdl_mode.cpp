// The window mode on SDL and its switch, the window's placement, and the display it goes to.
#include "platform/sdl/sdl_mode.h"

#include "platform/desktop/options.h"
#include "platform/sdl/sdl_report.h"

namespace {

struct WindowMode {
    bool full_screen = true;
    bool started = false;
    // Whether the window has been a window yet: the first time it gets the option's size,
    // later SDL puts back whatever size the user gave it.
    bool windowed_before = false;
    // The window's size and place to go back to, and whether it is still to be centred.
    SDL_Rect windowed{0, 0, 0, 0};
    bool centre = true;
    // Whether the option's size was more than the display shows.
    bool clamped = false;
};
WindowMode window_mode;

// The display holding the pointer, or -1.
int PointerDisplay() {
    int x = 0;
    int y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    SDL_Point pointer{x, y};
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_PointInRect(&pointer, &bounds)) {
            return i;
        }
    }
    return -1;
}

// The option's window size, no larger than what display can show (its usable area, without
// panels, where it names one): a window larger than the screen only costs memory and time.
SDL_Rect OptionWindow(int display) {
    const OPT_Options& options = OPT_Current();
    SDL_Rect window{0, 0, options.window_width, options.window_height};
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0 || usable.w <= 0 || usable.h <= 0) {
        return window;
    }
    if (window.w > usable.w || window.h > usable.h) {
        window.w = window.w < usable.w ? window.w : usable.w;
        window.h = window.h < usable.h ? window.h : usable.h;
        window_mode.clamped = true;
    }
    return window;
}

// A window as the user asked for it: decorated, resizable, the option's size centred on its
// display the first time, and the size and place it had when it last went full screen after.
// Both are set by hand because without a window manager SDL puts back neither.
void MakeWindowed(SDL_Window* window) {
    SDL_SetWindowBordered(window, SDL_TRUE);
    SDL_SetWindowResizable(window, SDL_TRUE);
    int display = SDL_GetWindowDisplayIndex(window);
    display = display >= 0 ? display : MODE_TargetDisplay();
    if (!window_mode.windowed_before) {
        window_mode.windowed = OptionWindow(display);
        window_mode.windowed_before = true;
        window_mode.centre = true;
    }
    SDL_SetWindowSize(window, window_mode.windowed.w, window_mode.windowed.h);
    if (window_mode.centre) {
        SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                              SDL_WINDOWPOS_CENTERED_DISPLAY(display));
    } else {
        SDL_SetWindowPosition(window, window_mode.windowed.x, window_mode.windowed.y);
    }
}

}  // namespace

int MODE_TargetDisplay() {
    const int display = OPT_Current().display;
    if (display >= 0 && display < SDL_GetNumVideoDisplays()) {
        return display;
    }
    int pointer = PointerDisplay();
    return pointer >= 0 ? pointer : 0;
}

bool MODE_FullScreen() {
    if (!window_mode.started) {
        window_mode.started = true;
        window_mode.full_screen = !OPT_Current().window;
    }
    return window_mode.full_screen;
}

void MODE_WindowPlacement(int width, int height, SDL_Rect* rect, Uint32* flags) {
    int display = MODE_TargetDisplay();
    *flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
    if (MODE_FullScreen()) {
        // Borderless over the whole display until the device makes it full screen.
        SDL_Rect bounds{0, 0, width, height};
        SDL_GetDisplayBounds(display, &bounds);
        *rect = SDL_Rect{bounds.x, bounds.y, width, height};
        *flags |= SDL_WINDOW_BORDERLESS;
        return;
    }
    const SDL_Rect window = OptionWindow(display);
    *rect = SDL_Rect{static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display)),
                     static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display)), window.w, window.h};
    *flags |= SDL_WINDOW_RESIZABLE;
    window_mode.windowed_before = true;
}

bool MODE_WindowClamped() {
    return window_mode.clamped;
}

bool MODE_ToggleFullScreen(SDL_Window* window) {
    bool full = !window_mode.full_screen;
    if (full) {
        SDL_GetWindowPosition(window, &window_mode.windowed.x, &window_mode.windowed.y);
        SDL_GetWindowSize(window, &window_mode.windowed.w, &window_mode.windowed.h);
        window_mode.centre = false;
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
            REPORT_Failure("Full screen failed");
            return false;
        }
    } else {
        if (SDL_SetWindowFullscreen(window, 0) != 0) {
            REPORT_Failure("Leaving full screen failed");
            return false;
        }
        MakeWindowed(window);
    }
    window_mode.full_screen = full;
    return true;
}
