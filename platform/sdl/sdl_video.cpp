// Starting SDL's video on the user's display, the window table, which driver runs, and the
// pointer and screen saver applied once it runs.
#include "platform/sdl/sdl_video.h"

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/desktop/options.h"
#include "platform/desktop/startup_box.h"
#include "platform/posix/descriptors.h"
#include "platform/posix/environment.h"
#include "platform/posix/signals.h"
#include "platform/sdl/sdl_identity.h"
#include "platform/sdl/sdl_wayland.h"

namespace {

enum class VideoState { NOT_STARTED, RUNNING, FAILED };

struct WindowEntry {
    HWND hwnd;
    SDL_Window* window;
};

VideoState video_state = VideoState::NOT_STARTED;
std::vector<WindowEntry> windows;
// Hidden until the program's answer to the pointer's first entry (WM_SETCURSOR) shows one:
// shown, SDL's Wayland driver would load the whole cursor theme (some 0.7 MB) on that entry,
// before the answer hides it again.
bool cursor_visible = false;
bool screen_saver_allowed = true;
bool monitor_power_allowed = true;

// Where libX11 (and xkbcommon) take the compose table from, and a table with nothing in it.
constexpr const char* COMPOSE_FILE_VARIABLE = "XCOMPOSEFILE";
constexpr const char* EMPTY_FILE = "/dev/null";

// The one compare of driver names: SDL's own are matched without case, as SDL_VIDEODRIVER is.
bool Named(const char* value, const char* name) {
    return value != nullptr && SDL_strcasecmp(value, name) == 0;
}

void ApplyCursor() {
    if (video_state == VideoState::RUNNING) {
        SDL_ShowCursor(cursor_visible ? SDL_ENABLE : SDL_DISABLE);
    }
}

// SDL has one switch for both: the X11 and Wayland inhibitors cover the monitor's power-down.
void ApplyScreenSaver() {
    if (video_state != VideoState::RUNNING) {
        return;
    }
    if (screen_saver_allowed && monitor_power_allowed) {
        SDL_EnableScreenSaver();
    } else {
        SDL_DisableScreenSaver();
    }
}

// The drivers to try, in order: those SDL_VIDEODRIVER names (honoured as given), else those
// whose display is named in the environment (X11 first, as SDL 2.26 prefers it where both
// are), else the KMS console. Never SDL's offscreen fallback, which shows nothing.
std::vector<std::string> DriversToTry() {
    std::vector<std::string> drivers;
    if (ENV_Given("SDL_VIDEODRIVER")) {
        std::string names = SDL_getenv("SDL_VIDEODRIVER");
        std::size_t start = 0;
        while (start <= names.size()) {
            std::size_t end = names.find(',', start);
            end = end == std::string::npos ? names.size() : end;
            if (end > start) {
                drivers.push_back(names.substr(start, end - start));
            }
            start = end + 1;
        }
        return drivers;
    }
    if (ENV_Given("DISPLAY")) {
        drivers.emplace_back("x11");
    }
    if (ENV_Given("WAYLAND_DISPLAY")) {
        drivers.emplace_back("wayland");
    }
    if (drivers.empty()) {
        drivers.emplace_back("KMSDRM");
    }
    return drivers;
}

// What a library wrote as one line: its lines joined, blank ones dropped.
std::string OneLine(const std::string& text) {
    std::string line;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end;
        if (end > start) {
            line += (line.empty() ? "" : "; ") + text.substr(start, end - start);
        }
        start = end + 1;
    }
    return line;
}

// Starts SDL's video on one driver; on failure says why in the user's terms.
bool StartDriver(const std::string& driver, std::string* why) {
    if (Named(driver.c_str(), "wayland") && !WAYLAND_Usable(why)) {
        return false;
    }
    // Above the environment's SDL_VIDEODRIVER, which DriversToTry already read.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver.c_str(), SDL_HINT_OVERRIDE);
    // The program reads keys, never text, yet the X input method SDL opens while starting
    // parses the locale's whole compose table (thousands of lines, some 7 ms before the first
    // frame) for sequences nothing here uses. Unless the user named a table, SDL starts with
    // an empty one, and the environment is put back at once for everything started later.
    // Never on Wayland: SDL's driver there reads the table when the compositor sends the
    // keymap, which may come while the variable is set, and xkbcommon then says that
    // /dev/null cannot be read.
    const bool empty_compose =
        !Named(driver.c_str(), "wayland") && SDL_getenv(COMPOSE_FILE_VARIABLE) == nullptr;
    if (empty_compose) {
        setenv(COMPOSE_FILE_VARIABLE, EMPTY_FILE, 0);
    }
    IDENT_BeforeVideo();
    // Xlib writes a refused connection's reason on standard error itself (with a blank line):
    // held, it becomes part of the one line said.
    const bool held = DESCRIPTORS_HoldStderr();
    const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    std::string library_said = held ? DESCRIPTORS_ReleaseStderr() : std::string();
    if (empty_compose) {
        unsetenv(COMPOSE_FILE_VARIABLE);
    }
    if (started) {
        std::fputs(library_said.c_str(), stderr);
        return true;
    }
    if (Named(driver.c_str(), "x11") && ENV_Given("DISPLAY")) {
        *why = std::string("cannot open display ") + SDL_getenv("DISPLAY");
        std::string reason = OneLine(library_said);
        if (!reason.empty()) {
            *why += ": " + reason;
        }
    } else if (Named(driver.c_str(), "KMSDRM") && !ENV_Given("SDL_VIDEODRIVER")) {
        *why = std::string(
                   "neither DISPLAY nor WAYLAND_DISPLAY is set and the KMS console "
                   "cannot be used (") +
               SDL_GetError() + ")";
    } else {
        *why = driver + ": " + SDL_GetError();
    }
    return false;
}

// Where a GPU's render node would be; without one every OpenGL is drawn by the CPU.
constexpr const char* DRI_DIR = "/dev/dri";
constexpr const char* RENDER_NODE_PREFIX = "renderD";

bool StartVideo() {
    // SDL's defaults would keep the screen saver off for the whole run, quit on the window's
    // close request instead of letting the program decide, and minimise a full-screen window
    // whenever it loses focus.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // libdecor draws a window's frame where the Wayland compositor draws none, at some 10 MB of
    // libraries and buffers and compositor time for its hidden surfaces, all through a
    // full-screen run: without a GPU (frames through buffers of our own) only a run that starts
    // windowed gets it. SDL_VIDEO_WAYLAND_ALLOW_LIBDECOR in the environment still decides.
    if (!OPT_Current().window && !VID_HasRenderNode()) {
        SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
    }
    std::string tried;
    bool started = false;
    for (const std::string& driver : DriversToTry()) {
        std::string why;
        if (StartDriver(driver, &why)) {
            started = true;
            break;
        }
        tried += (tried.empty() ? "" : "; ") + why;
    }
    if (!started) {
        std::fprintf(stderr, "No display: %s\n", tried.c_str());
        STARTBOX_Failed(tried);
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    // The software renderer draws into the window's surface, which SDL would by default show
    // through an OpenGL texture: on X11 its own shared-memory images cost far less CPU.
    if (Named(driver, "x11")) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    // A KMS console keeps the mode SDL set unless SDL puts it back, however the process ends.
    // Only there: on a desktop the server undoes everything with the connection, and SDL_Quit
    // at exit would talk to a display that may be gone.
    if (Named(driver, "KMSDRM")) {
        std::atexit(SDL_Quit);
    }
    return true;
}

// SDL's event queue, whose handlers make SIGINT and SIGTERM its quit request.
bool StartEventQueue() {
    SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "0", SDL_HINT_OVERRIDE);
    return SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
}

WindowEntry* FindEntry(HWND hwnd) {
    for (WindowEntry& entry : windows) {
        if (entry.hwnd == hwnd) {
            return &entry;
        }
    }
    return nullptr;
}

}  // namespace

bool VID_Ready() {
    if (video_state == VideoState::NOT_STARTED) {
        // The event queue first, so that a quit signal while the display starts reaches it.
        video_state = VID_StartEvents() && StartVideo() ? VideoState::RUNNING : VideoState::FAILED;
        ApplyCursor();
        ApplyScreenSaver();
    }
    return video_state == VideoState::RUNNING;
}

bool VID_Running() {
    return video_state == VideoState::RUNNING;
}

bool VID_Failed() {
    return video_state == VideoState::FAILED;
}

bool VID_StartEvents() {
    static bool started = SIGNALS_Adopt(StartEventQueue);
    return started;
}

bool VID_DriverIs(const char* name) {
    return video_state == VideoState::RUNNING && Named(SDL_GetCurrentVideoDriver(), name);
}

bool VID_Headless() {
    const char* driver = video_state == VideoState::RUNNING ? SDL_GetCurrentVideoDriver()
                                                            : SDL_getenv("SDL_VIDEODRIVER");
    return Named(driver, "dummy") || Named(driver, "offscreen");
}

void VID_AddWindow(HWND hwnd, SDL_Window* window) {
    windows.push_back({hwnd, window});
}

void VID_DestroyWindow(HWND hwnd) {
    for (auto it = windows.begin(); it != windows.end(); ++it) {
        if (it->hwnd == hwnd) {
            SDL_DestroyWindow(it->window);
            windows.erase(it);
            return;
        }
    }
}

SDL_Window* VID_Window(HWND hwnd) {
    WindowEntry* entry = hwnd != nullptr ? FindEntry(hwnd) : nullptr;
    return entry != nullptr ? entry->window : nullptr;
}

HWND VID_HwndOf(SDL_Window* window) {
    for (const WindowEntry& entry : windows) {
        if (entry.window == window) {
            return entry.hwnd;
        }
    }
    return nullptr;
}

int VID_WindowCount() {
    return static_cast<int>(windows.size());
}

SDL_Window* VID_WindowAt(int index) {
    return windows[static_cast<std::size_t>(index)].window;
}

void VID_ShowCursor(bool visible) {
    cursor_visible = visible;
    ApplyCursor();
}

void VID_AllowScreenSaver(bool allowed) {
    screen_saver_allowed = allowed;
    ApplyScreenSaver();
}

void VID_AllowMonitorPower(bool allowed) {
    monitor_power_allowed = allowed;
    ApplyScreenSaver();
}

bool VID_HasRenderNode() {
    DIR* dir = opendir(DRI_DIR);
    if (dir == nullptr) {
        return false;
    }
    bool found = false;
    while (const dirent* entry = readdir(dir)) {
        if (SDL_strncmp(entry->d_name, RENDER_NODE_PREFIX, SDL_strlen(RENDER_NODE_PREFIX)) == 0) {
            found = true;
            break;
        }
    }
    closedir(dir);
    return found;
}
