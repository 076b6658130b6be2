// The SDL2 backend's desktop keys and its step after each flip: graph timing and the
// --verbose line.
#include "platform/sdl/sdl_desktop.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "platform/backend.h"
#include "platform/desktop/graph.h"
#include "platform/desktop/note.h"
#include "platform/desktop/options.h"
#include "platform/desktop/screenshot_folder.h"
#include "platform/sdl/sdl_device.h"
#include "platform/sdl/sdl_options.h"
#include "platform/sdl/sdl_pace.h"
#include "platform/sdl/sdl_screenshot.h"
#include "platform/sdl/sdl_video.h"
#include "platform/window.h"

namespace {

bool verbose_said = false;

// What the desktop keys of the current pump asked, done once by DESK_ApplyKeys.
struct PendingKeys {
    bool toggle_mode = false;  // an odd number of F11 / Alt+Enter
    bool layout_changed = false;
    bool redraw = false;
    bool screenshot = false;
};
PendingKeys pending;

SDL_Window* MainWindow() {
    return VID_Window(PLAT_MainWindow());
}

void ToggleFullScreen() {
    SDL_Window* window = MainWindow();
    if (window != nullptr && SOPT_ToggleFullScreen(window)) {
        DEV_Redraw();
    }
}

// The folder for screenshots, made if missing; never the current directory, which for a menu
// launch is the installed picture's. False with *why.
bool ScreenshotFolder(std::string* folder, std::string* why) {
    const char* home = SDL_getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        const passwd* user = getpwuid(getuid());
        home = user != nullptr ? user->pw_dir : nullptr;
    }
    const SHOT_Places places{SDL_getenv(SHOT_FOLDER_VARIABLE), SDL_getenv("XDG_CONFIG_HOME"), home};
    return SHOT_Folder(places, folder, why) && SHOT_MakeFolder(*folder, why);
}

void Screenshot() {
    const void* pixels = nullptr;
    int pitch = 0;
    int width = 0;
    int height = 0;
    if (!DEV_ShownFrame(&pixels, &pitch, &width, &height)) {
        pixels = nullptr;
    }
    std::string line;
    std::string folder;
    if (ScreenshotFolder(&folder, &line)) {
        SCREENSHOT_Save(folder.c_str(), std::time(nullptr), pixels, pitch, width, height, &line);
    }
    std::fprintf(stderr, "%s\n", line.c_str());
    // Started from a menu nobody reads standard error: the same line over the picture.
    NOTE_Show(line, PACE_NowNs());
    DEV_Redraw();
}

void SayStart() {
    verbose_said = true;
    const DEV_Description shown = DEV_Describe();
    const SCALE_Rect frame =
        OPT_FrameArea(shown.out_width, shown.out_height, shown.frame_width, shown.frame_height);
    SDL_Window* window = MainWindow();
    int display = window != nullptr ? SDL_GetWindowDisplayIndex(window) : -1;
    SDL_DisplayMode mode{};
    SDL_GetCurrentDisplayMode(display >= 0 ? display : 0, &mode);
    const char* name = SDL_GetDisplayName(display >= 0 ? display : 0);
    double factor = shown.frame_width > 0 ? static_cast<double>(frame.w) / shown.frame_width : 0.0;
    double factor_y =
        shown.frame_height > 0 ? static_cast<double>(frame.h) / shown.frame_height : 0.0;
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
                 SDL_GetCurrentVideoDriver(), shown.name, display, name != nullptr ? name : "?",
                 mode.w, mode.h, refresh, SOPT_FullScreen() ? "full screen" : "window",
                 shown.out_width, shown.out_height, OPT_ScaleName(OPT_ScaleMode()), scale,
                 shown.vsync ? "vsync" : "the pacer");
    if (!shown.vsync) {
        std::fprintf(stderr, " at %d Hz", PACE_RefreshRate());
    }
    int asked_width = 0;
    int asked_height = 0;
    if (SOPT_WindowClamped(&asked_width, &asked_height)) {
        std::fprintf(stderr, "; the window asked for, %dx%d, made to fit the display", asked_width,
                     asked_height);
    }
    std::fputc('\n', stderr);
}

}  // namespace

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
    // The scale and the graph only change a setting here; what costs (SDL's window-mode
    // change, a redraw, a PNG) waits for the queue's end.
    if (code == SDLK_F11 || alt_enter) {
        pending.toggle_mode = !pending.toggle_mode;
    } else if (code == SDLK_F10) {
        OPT_SetScaleMode(OPT_NextScale(OPT_ScaleMode()));
        pending.layout_changed = true;
        pending.redraw = true;
    } else if (code == SDLK_F12) {
        pending.screenshot = true;
    } else {
        GRAPH_Toggle();
        pending.redraw = true;
    }
    return true;
}

void DESK_ApplyKeys(bool quitting) {
    const PendingKeys keys = pending;
    pending = PendingKeys{};
    if (keys.screenshot) {
        Screenshot();
    }
    if (keys.layout_changed) {
        DEV_LayoutChanged();
    }
    if (keys.toggle_mode && !quitting) {
        ToggleFullScreen();
    } else if (keys.redraw) {
        DEV_Redraw();
    }
}

void DESK_Flipped() {
    GRAPH_Flipped(PACE_NowNs());
    if (OPT_Current().verbose && !verbose_said) {
        SayStart();
    }
}
