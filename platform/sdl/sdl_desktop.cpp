// The SDL2 backend's answers to the desktop policy (platform/desktop/policy.h): the window
// mode, redraws, the frame shown, the screenshot's folder and file, the --verbose line's facts
// and the displays.
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <SDL.h>

#include "platform/backend.h"
#include "platform/desktop/policy.h"
#include "platform/desktop/screenshot_folder.h"
#include "platform/posix/png_file.h"
#include "platform/sdl/sdl_device.h"
#include "platform/sdl/sdl_mode.h"
#include "platform/sdl/sdl_pace.h"
#include "platform/sdl/sdl_video.h"
#include "platform/window.h"

// Finds the SDL window through the main window's handle; false without one, else whatever
// MODE_ToggleFullScreen answers.
bool BACKEND_ToggleMode() {
    SDL_Window* window = VID_Window(PLAT_MainWindow());
    return window != nullptr && MODE_ToggleFullScreen(window);
}

// Only makes the present path forget its layout; nothing is drawn until the next present or
// BACKEND_Redraw.
void BACKEND_LayoutChanged() {
    DEV_LayoutChanged();
}

void BACKEND_Redraw() {
    DEV_Redraw();
}

// The pixels are borrowed from the front buffer and hold only until the next flip. On false the
// outputs are left unset.
bool BACKEND_ShownFrame(const void** pixels, int* pitch, int* width, int* height) {
    return DEV_ShownFrame(pixels, pitch, width, height);
}

bool BACKEND_ScreenshotFolder(std::string* folder, std::string* why) {
    const char* home = SDL_getenv("HOME");
    // An empty HOME counts as unset; the password database then gives the user's home, or null
    // when it has no entry.
    if (home == nullptr || home[0] == '\0') {
        const passwd* user = getpwuid(getuid());
        home = user != nullptr ? user->pw_dir : nullptr;
    }
    const SHOT_Places places{SDL_getenv(SHOT_FOLDER_VARIABLE), SDL_getenv("XDG_CONFIG_HOME"), home};
    // The folder is created only once SHOT_Folder has settled on one; whichever step fails makes
    // the result false.
    return SHOT_Folder(places, folder, why) && SHOT_MakeFolder(*folder, why);
}

bool BACKEND_SavePng(const std::string& folder, std::time_t when, const void* pixels, int pitch,
                     int width, int height, std::string* line) {
    return PNGFILE_Save(folder.c_str(), when, pixels, pitch, width, height, line);
}

void BACKEND_Say(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
}

std::int64_t BACKEND_NowNs() {
    return PACE_NowNs();
}

void BACKEND_Describe(POLICY_Facts* facts) {
    const DEV_Description shown = DEV_Describe();
    SDL_Window* window = VID_Window(PLAT_MainWindow());
    // Without a window this stays -1 and is reported so, while the queries below ask display 0
    // instead.
    const int display = window != nullptr ? SDL_GetWindowDisplayIndex(window) : -1;
    // Zeroed first, so a failed query reports 0 x 0 at 0 Hz rather than stray values.
    SDL_DisplayMode mode{};
    SDL_GetCurrentDisplayMode(display >= 0 ? display : 0, &mode);
    const char* name = SDL_GetDisplayName(display >= 0 ? display : 0);
    const char* driver = SDL_GetCurrentVideoDriver();
    facts->backend = std::string("video ") + (driver != nullptr ? driver : "?") + ", renderer " +
                     (shown.name != nullptr ? shown.name : "?");
    facts->display = display;
    facts->display_name = name != nullptr ? name : "?";
    facts->display_width = mode.w;
    facts->display_height = mode.h;
    facts->refresh_hz = mode.refresh_rate;
    facts->full_screen = MODE_FullScreen();
    facts->out_width = shown.out_width;
    facts->out_height = shown.out_height;
    facts->frame_width = shown.frame_width;
    facts->frame_height = shown.frame_height;
    facts->paced_by =
        shown.vsync ? "vsync" : "the pacer at " + std::to_string(PACE_RefreshRate()) + " Hz";
    facts->clamped = MODE_WindowClamped();
}

// Starts video if need be: -1 means there is no video at all, 0 that it runs but no display could
// be counted.
int BACKEND_DisplayCount() {
    if (!VID_Ready()) {
        return -1;
    }
    const int count = SDL_GetNumVideoDisplays();
    // SDL's negative error code becomes 0, which keeps -1 for video that did not start.
    return count > 0 ? count : 0;
}

void BACKEND_DisplaySize(int index, int* width, int* height) {
    // An index SDL refuses leaves these zeros, so the caller gets 0 x 0.
    SDL_Rect bounds{0, 0, 0, 0};
    SDL_GetDisplayBounds(index, &bounds);
    *width = bounds.w;
    *height = bounds.h;
}
