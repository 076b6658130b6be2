// The window mode on SDL and its switch, the window's placement, and the display it goes to.
#include "platform/sdl/sdl_mode.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

#include "platform/desktop/options.h"
#include "platform/sdl/sdl_report.h"
#include "platform/sdl/sdl_video.h"
#include "platform/sdl/sdl_x11.h"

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

// How long a window manager may take to frame a window just shown, and how often it is asked.
constexpr int FRAME_WAIT_MS = 300;
constexpr int FRAME_POLL_MS = 10;

// A shape whose sides are at most this many steps in lowest terms (4:3, 16:9) is kept exactly.
constexpr int EXACT_STEPS = 64;

// width x height made as large as it can be inside room_width x room_height, no larger than
// it was, keeping its shape: exactly for a plain ratio (the frame then fills a window of 4:3
// with no bar), else to the pixel. Pure.
SDL_Rect Inside(int width, int height, int room_width, int room_height) {
    if (width <= room_width && height <= room_height) {
        return SDL_Rect{0, 0, width, height};
    }
    const int common = std::gcd(width, height);
    const int across = width / common;
    const int down = height / common;
    const int steps = std::min(room_width / across, room_height / down);
    if (across <= EXACT_STEPS && down <= EXACT_STEPS && steps > 0) {
        return SDL_Rect{0, 0, across * steps, down * steps};
    }
    // The smaller of the two shares, in whole pixels: room_width / width or room_height / height.
    if (std::int64_t{room_width} * height <= std::int64_t{room_height} * width) {
        return SDL_Rect{0, 0, room_width,
                        std::max(1, static_cast<int>(std::int64_t{height} * room_width / width))};
    }
    return SDL_Rect{0, 0, std::max(1, static_cast<int>(std::int64_t{width} * room_height / height)),
                    room_height};
}

// Wayland names no work area and tells no frame (SDL's usable area is the whole output): room
// is left for a panel and a title bar as desktops draw them (weston's panel is 32 rows, a title
// bar some 40, a frame's shadow some 20 on each side).
constexpr int WAYLAND_ROOM_ACROSS = 64;
constexpr int WAYLAND_ROOM_DOWN = 96;

// The option's window size, no larger than what display can show (its usable area, without
// panels, where it names one), keeping its shape: a window larger than the screen only costs
// memory and time. The frame around it is not known yet; MODE_FitFramed makes room for it.
SDL_Rect OptionWindow(int display) {
    const OPT_Options& options = OPT_Current();
    SDL_Rect window{0, 0, options.window_width, options.window_height};
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0 || usable.w <= 0 || usable.h <= 0) {
        return window;
    }
    if (VID_DriverIs("wayland") && usable.w > 2 * WAYLAND_ROOM_ACROSS &&
        usable.h > 2 * WAYLAND_ROOM_DOWN) {
        usable.w -= WAYLAND_ROOM_ACROSS;
        usable.h -= WAYLAND_ROOM_DOWN;
    }
    if (window.w > usable.w || window.h > usable.h) {
        window = Inside(window.w, window.h, usable.w, usable.h);
        window_mode.clamped = true;
    }
    return window;
}

// The frame a window manager put around window, once it has: false where there is none (no
// window manager, a driver that does not tell, such as Wayland's).
bool FrameOf(SDL_Window* window, int* top, int* left, int* bottom, int* right) {
    if (X11_WithoutWindowManager(window)) {
        return false;
    }
    // The extents come as an event after the window is mapped.
    for (int waited = 0; waited <= FRAME_WAIT_MS; waited += FRAME_POLL_MS) {
        SDL_PumpEvents();
        if (SDL_GetWindowBordersSize(window, top, left, bottom, right) != 0) {
            return false;
        }
        if (*top + *left + *bottom + *right > 0) {
            return true;
        }
        SDL_Delay(FRAME_POLL_MS);
    }
    return false;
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

void MODE_FitFramed(SDL_Window* window) {
    if (MODE_FullScreen()) {
        return;
    }
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    SDL_Rect usable{0, 0, 0, 0};
    const int display = SDL_GetWindowDisplayIndex(window);
    if (!FrameOf(window, &top, &left, &bottom, &right) ||
        SDL_GetDisplayUsableBounds(display >= 0 ? display : 0, &usable) != 0) {
        return;
    }
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    SDL_GetWindowPosition(window, &x, &y);
    SDL_GetWindowSize(window, &width, &height);
    const SDL_Rect room{usable.x + left, usable.y + top, usable.w - left - right,
                        usable.h - top - bottom};
    if (room.w <= 0 || room.h <= 0) {
        return;
    }
    const SDL_Rect fitted = Inside(width, height, room.w, room.h);
    const bool inside =
        x >= room.x && y >= room.y && x + width <= room.x + room.w && y + height <= room.y + room.h;
    if (fitted.w == width && fitted.h == height && inside) {
        return;
    }
    if (fitted.w != width || fitted.h != height) {
        SDL_SetWindowSize(window, fitted.w, fitted.h);
        window_mode.clamped = true;
    }
    // Centred in what is left of the work area: SDL places the window's inside, the window
    // manager its frame around it.
    SDL_SetWindowPosition(window, room.x + (room.w - fitted.w) / 2,
                          room.y + (room.h - fitted.h) / 2);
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
    if (!full) {
        MODE_FitFramed(window);
    }
    return true;
}
