// The SDL2 backend's video half: SDL started on the user's display, windows, platform events
// turned into messages, the pointer, the screen saver and message boxes.
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <SDL.h>

#include "platform/backend.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_desktop.h"
#include "platform/window.h"

namespace {

enum class VideoState { NOT_STARTED, RUNNING, FAILED };

struct WindowEntry {
    HWND hwnd;
    SDL_Window* window;
};

VideoState video_state = VideoState::NOT_STARTED;
std::vector<WindowEntry> windows;
bool cursor_visible = true;
bool screen_saver_allowed = true;
bool monitor_power_allowed = true;
// Focus as last reported to the layer, so that repeated focus events activate only once.
bool focused = false;
// Re-entry guard: a window procedure may peek at the queue while the pump sends it a message.
bool pumping = false;
// Whether the current pump has posted or sent anything: a blocking pump waits for that.
bool delivered = false;

// WM_SETCURSOR's lParam for a pointer moving over the client area: HTCLIENT, WM_MOUSEMOVE.
constexpr LPARAM SETCURSOR_CLIENT_MOVE = 1 | (0x0200 << 16);

// Where libX11 (and xkbcommon) take the compose table from, and a table with nothing in it.
constexpr const char* COMPOSE_FILE_VARIABLE = "XCOMPOSEFILE";
constexpr const char* EMPTY_FILE = "/dev/null";

bool EnvSet(const char* name) {
    const char* value = SDL_getenv(name);
    return value != nullptr && value[0] != '\0';
}

// Drivers that show nothing anywhere: boxes go to standard error, focus is never reported.
bool HeadlessDriver() {
    const char* driver = video_state == VideoState::RUNNING ? SDL_GetCurrentVideoDriver()
                                                            : SDL_getenv("SDL_VIDEODRIVER");
    return driver != nullptr &&
           (SDL_strcasecmp(driver, "dummy") == 0 || SDL_strcasecmp(driver, "offscreen") == 0);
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
    if (EnvSet("SDL_VIDEODRIVER")) {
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
    if (EnvSet("DISPLAY")) {
        drivers.emplace_back("x11");
    }
    if (EnvSet("WAYLAND_DISPLAY")) {
        drivers.emplace_back("wayland");
    }
    if (drivers.empty()) {
        drivers.emplace_back("KMSDRM");
    }
    return drivers;
}

// Starts SDL's video on one driver; on failure says why in the user's terms.
bool StartDriver(const std::string& driver, std::string* why) {
    if (SDL_strcasecmp(driver.c_str(), "wayland") == 0 && !BACKEND_SdlWaylandUsable(why)) {
        return false;
    }
    // Above the environment's SDL_VIDEODRIVER, which DriversToTry already read.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver.c_str(), SDL_HINT_OVERRIDE);
    // The program reads keys, never text, yet the X input method SDL opens while starting
    // parses the locale's whole compose table (thousands of lines, some 7 ms before the first
    // frame) for sequences nothing here uses. Unless the user named a table, SDL starts with
    // an empty one, and the environment is put back at once for everything started later.
    const bool empty_compose = SDL_getenv(COMPOSE_FILE_VARIABLE) == nullptr;
    if (empty_compose) {
        setenv(COMPOSE_FILE_VARIABLE, EMPTY_FILE, 0);
    }
    const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (empty_compose) {
        unsetenv(COMPOSE_FILE_VARIABLE);
    }
    if (started) {
        return true;
    }
    if (SDL_strcasecmp(driver.c_str(), "x11") == 0 && EnvSet("DISPLAY")) {
        *why = std::string("cannot open display ") + SDL_getenv("DISPLAY");
    } else if (SDL_strcasecmp(driver.c_str(), "KMSDRM") == 0 && !EnvSet("SDL_VIDEODRIVER")) {
        *why = std::string(
                   "neither DISPLAY nor WAYLAND_DISPLAY is set and the KMS console "
                   "cannot be used (") +
               SDL_GetError() + ")";
    } else {
        *why = driver + ": " + SDL_GetError();
    }
    return false;
}

bool StartVideo() {
    // SDL's defaults would keep the screen saver off for the whole run, quit on the window's
    // close request instead of letting the program decide, and minimise a full-screen window
    // whenever it loses focus.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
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
        return false;
    }
    // The software renderer draws into the window's surface, which SDL would by default show
    // through an OpenGL texture: on X11 its own shared-memory images cost far less CPU.
    if (SDL_strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    // A KMS console keeps the mode SDL set unless SDL puts it back, however the process ends.
    // Only there: on a desktop the server undoes everything with the connection, and SDL_Quit
    // at exit would talk to a display that may be gone.
    if (SDL_strcasecmp(SDL_GetCurrentVideoDriver(), "KMSDRM") == 0) {
        std::atexit(SDL_Quit);
    }
    return true;
}

bool StartEvents() {
    static bool started = SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
    return started;
}

WindowEntry* FindEntry(HWND hwnd) {
    for (WindowEntry& entry : windows) {
        if (entry.hwnd == hwnd) {
            return &entry;
        }
    }
    return nullptr;
}

HWND WindowOfEvent(Uint32 window_id) {
    SDL_Window* window = SDL_GetWindowFromID(window_id);
    for (const WindowEntry& entry : windows) {
        if (entry.window == window) {
            return entry.hwnd;
        }
    }
    return nullptr;
}

void Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hwnd != nullptr) {
        PostMessageA(hwnd, msg, wParam, lParam);
        delivered = true;
    }
}

void Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hwnd != nullptr) {
        SendMessageA(hwnd, msg, wParam, lParam);
        delivered = true;
    }
}

void SetFocused(HWND hwnd, bool now_focused) {
    if (hwnd == nullptr || focused == now_focused) {
        return;
    }
    focused = now_focused;
    PLAT_Activate(hwnd, now_focused);
    delivered = true;
}

struct KeyName {
    SDL_Keycode key;
    WPARAM vk;
};

// Keys with a virtual-key code of their own; letters and digits are mapped by range.
constexpr KeyName KEY_NAMES[] = {
    {SDLK_ESCAPE, VK_ESCAPE}, {SDLK_SPACE, VK_SPACE},   {SDLK_BACKSPACE, 0x08},
    {SDLK_TAB, 0x09},         {SDLK_RETURN, 0x0D},      {SDLK_KP_ENTER, 0x0D},
    {SDLK_LSHIFT, 0x10},      {SDLK_RSHIFT, 0x10},      {SDLK_LCTRL, 0x11},
    {SDLK_RCTRL, 0x11},       {SDLK_LALT, 0x12},        {SDLK_RALT, 0x12},
    {SDLK_PAUSE, 0x13},       {SDLK_CAPSLOCK, 0x14},    {SDLK_PAGEUP, 0x21},
    {SDLK_PAGEDOWN, 0x22},    {SDLK_END, 0x23},         {SDLK_HOME, 0x24},
    {SDLK_LEFT, 0x25},        {SDLK_UP, 0x26},          {SDLK_RIGHT, 0x27},
    {SDLK_DOWN, 0x28},        {SDLK_PRINTSCREEN, 0x2C}, {SDLK_INSERT, 0x2D},
    {SDLK_DELETE, 0x2E},      {SDLK_KP_0, 0x60},        {SDLK_KP_1, 0x61},
    {SDLK_KP_2, 0x62},        {SDLK_KP_3, 0x63},        {SDLK_KP_4, 0x64},
    {SDLK_KP_5, 0x65},        {SDLK_KP_6, 0x66},        {SDLK_KP_7, 0x67},
    {SDLK_KP_8, 0x68},        {SDLK_KP_9, 0x69},        {SDLK_F1, 0x70},
    {SDLK_F2, 0x71},          {SDLK_F3, 0x72},          {SDLK_F4, 0x73},
    {SDLK_F5, 0x74},          {SDLK_F6, 0x75},          {SDLK_F7, 0x76},
    {SDLK_F8, 0x77},          {SDLK_F9, 0x78},          {SDLK_F10, 0x79},
    {SDLK_F11, 0x7A},         {SDLK_F12, 0x7B},
};

WPARAM VirtualKey(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) {
        return static_cast<WPARAM>(key - SDLK_a + 'A');
    }
    if (key >= SDLK_0 && key <= SDLK_9) {
        return static_cast<WPARAM>(key);
    }
    for (const KeyName& name : KEY_NAMES) {
        if (name.key == key) {
            return name.vk;
        }
    }
    return 0;
}

// Repeat count 1, the scan code, and bit 30 set when the key was already down (auto-repeat).
LPARAM KeyDownParam(const SDL_KeyboardEvent& key) {
    LPARAM param = 1 | (static_cast<LPARAM>(key.keysym.scancode & 0xFF) << 16);
    if (key.repeat != 0) {
        param |= LPARAM{1} << 30;
    }
    return param;
}

void SendSetCursor(HWND hwnd) {
    Send(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), SETCURSOR_CLIENT_MOVE);
}

void HandleWindowEvent(const SDL_WindowEvent& event) {
    HWND hwnd = WindowOfEvent(event.windowID);
    switch (event.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            SetFocused(hwnd, true);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            SetFocused(hwnd, false);
            break;
        case SDL_WINDOWEVENT_CLOSE:
            Post(hwnd, WM_CLOSE, 0, 0);
            break;
        case SDL_WINDOWEVENT_ENTER:
            SendSetCursor(hwnd);
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            // While active the next frame repaints anyway.
            if (!focused) {
                BACKEND_SdlRedraw();
            }
            break;
        default:
            break;
    }
}

bool LostWayland() {
    for (const WindowEntry& entry : windows) {
        if (BACKEND_SdlWaylandLost(entry.window)) {
            return true;
        }
    }
    return false;
}

// The compositor went away: said, and ended at once as on X11, where Xlib leaves no choice.
// Nothing on a desktop needs putting back, and every clean-up would talk to a dead connection.
[[noreturn]] void EndOnDisplayLost() {
    std::fprintf(stderr, "Display lost: the connection to the Wayland compositor %s was closed\n",
                 EnvSet("WAYLAND_DISPLAY") ? SDL_getenv("WAYLAND_DISPLAY") : "wayland-0");
    std::fflush(stderr);
    _exit(1);
}

// A window another client destroyed is a closed window: the program ends as it does on a
// close request.
void PostDestroyedWindows() {
    while (SDL_Window* window = BACKEND_SdlX11TakeGone()) {
        for (const WindowEntry& entry : windows) {
            if (entry.window == window) {
                Post(entry.hwnd, WM_CLOSE, 0, 0);
            }
        }
    }
}

void HandleEvent(const SDL_Event& event) {
    HWND main_window = PLAT_MainWindow();
    switch (event.type) {
        case SDL_QUIT:
            if (LostWayland()) {
                EndOnDisplayLost();
            }
            // SIGINT and SIGTERM: ended as the program ends on ESC.
            if (main_window != nullptr) {
                Post(main_window, WM_CLOSE, 0, 0);
            } else {
                PostQuitMessage(0);
                delivered = true;
            }
            break;
        case SDL_WINDOWEVENT:
            HandleWindowEvent(event.window);
            break;
        case SDL_KEYDOWN:
            // The backend's own keys (full screen, scale, screenshot, graph) stop here.
            if (!DESK_HandleKey(event.key)) {
                Post(main_window, WM_KEYDOWN, VirtualKey(event.key.keysym.sym),
                     KeyDownParam(event.key));
            }
            break;
        case SDL_MOUSEMOTION:
            SendSetCursor(main_window);
            break;
        case SDL_SYSWMEVENT:
            BACKEND_SdlX11Event(event.syswm.msg);
            PostDestroyedWindows();
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            BACKEND_SdlRenderReset();
            break;
        default:
            break;
    }
}

// Handles every queued event; then X errors held meanwhile can be judged.
void DrainQueue() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        HandleEvent(event);
    }
    BACKEND_SdlX11Settle();
}

// The icon bits of MessageBoxA's type; the program itself only uses the warning.
constexpr UINT BOX_ICON_MASK = 0xF0;
constexpr UINT BOX_ICON_ERROR = 0x10;
constexpr UINT BOX_ICON_INFORMATION = 0x40;

Uint32 BoxIcon(UINT type) {
    switch (type & BOX_ICON_MASK) {
        case BOX_ICON_ERROR:
            return SDL_MESSAGEBOX_ERROR;
        case MB_ICONWARNING:
            return SDL_MESSAGEBOX_WARNING;
        case BOX_ICON_INFORMATION:
            return SDL_MESSAGEBOX_INFORMATION;
        default:
            return 0;
    }
}

// A box as one line: "<caption>: <text><note>".
std::string BoxLine(LPCSTR text, LPCSTR caption, const char* note) {
    std::string line = std::string(caption) + ": " + text;
    while (!line.empty() && line.back() == '\n') {
        line.pop_back();
    }
    return line + note + '\n';
}

void WriteBox(LPCSTR text, LPCSTR caption, const char* note) {
    std::fputs(BoxLine(text, caption, note).c_str(), stderr);
}

// Said after a box's line when SIGINT or SIGTERM came before it was answered.
constexpr const char* UNANSWERED_NOTE = " (not answered: quitting as asked)";
// An interrupted start-up ends as any start-up that did not complete: the same code the
// program returns when a step fails, so a caller tells "did not run" from a run that ended.
constexpr int INTERRUPTED_EXIT_CODE = 1;
// How often a box's child process is looked at while it waits for its answer.
constexpr Uint32 BOX_POLL_MS = 50;

// Set by SIGINT or SIGTERM while a box waits.
volatile std::sig_atomic_t box_interrupted = 0;
// Whether the box is a child process the waiting loop can end; SDL's own box runs a loop
// that cannot be left from outside.
volatile std::sig_atomic_t box_is_child = 0;
// The line said when the process ends in the handler, made before the box shows.
char box_line[512] = "";

// The process that asked for SDL's own box, and whether that box is up: SDL 2.26 shows it on
// X11 from a process of its own, forked for it.
pid_t box_asker = 0;
volatile std::sig_atomic_t sdl_box_up = 0;

void OnQuitDuringBox(int /*signal*/) {
    box_interrupted = 1;
    if (box_is_child == 0) {
        // SDL's box cannot be left from outside: the process ends here, and the box's own
        // process with it (InSdlBoxProcess). Nothing on a desktop needs putting back. Ctrl+C
        // reaches the box's process too: only the asker says it. A signal handler: only
        // getpid, write and _exit are safe here.
        if (getpid() == box_asker) {
            ssize_t written = write(STDERR_FILENO, box_line, std::strlen(box_line));
            static_cast<void>(written);
        }
        _exit(INTERRUPTED_EXIT_CODE);
    }
}

// Runs in each process forked while SDL's box is up, that is in the box's own: it ends when
// the asker does, so that no box waits for an answer after the program is gone.
void InSdlBoxProcess() {
    if (sdl_box_up != 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != box_asker) {
            _exit(INTERRUPTED_EXIT_CODE);
        }
    }
}

struct BoxSignals {
    struct sigaction interrupt;
    struct sigaction terminate;
};

// SIGINT and SIGTERM end a waiting box: caught here, without SA_RESTART so that a wait for
// a child returns. The handlers that were there (SDL's) come back afterwards.
BoxSignals CatchQuitDuringBox(LPCSTR text, LPCSTR caption, bool child) {
    std::snprintf(box_line, sizeof box_line, "%s", BoxLine(text, caption, UNANSWERED_NOTE).c_str());
    box_interrupted = 0;
    box_is_child = child ? 1 : 0;
    struct sigaction action {};
    action.sa_handler = OnQuitDuringBox;
    sigemptyset(&action.sa_mask);
    BoxSignals saved{};
    sigaction(SIGINT, &action, &saved.interrupt);
    sigaction(SIGTERM, &action, &saved.terminate);
    return saved;
}

void ReleaseQuitDuringBox(const BoxSignals& saved) {
    sigaction(SIGINT, &saved.interrupt, nullptr);
    sigaction(SIGTERM, &saved.terminate, nullptr);
    // The handlers that were there did not see the signal: the program still has to hear it.
    if (box_interrupted != 0 && SDL_WasInit(SDL_INIT_EVENTS) != 0) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
}

// Whether SIGINT or SIGTERM already came: SDL turns them into SDL_QUIT once it pumps.
bool QuitAsked() {
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) {
        return false;
    }
    SDL_PumpEvents();
    return SDL_HasEvent(SDL_QUIT) == SDL_TRUE;
}

// SDL 2.26 shows boxes on Wayland by running zenity; running it here keeps its process ours,
// so that a box nobody will answer can be closed.
bool ZenityBoxes() {
    if (video_state == VideoState::RUNNING) {
        return SDL_strcmp(SDL_GetCurrentVideoDriver(), "wayland") == 0;
    }
    return !EnvSet("SDL_VIDEODRIVER") && !EnvSet("DISPLAY") && EnvSet("WAYLAND_DISPLAY");
}

enum class BoxResult { ANSWERED, NOT_SHOWN, INTERRUPTED };

BoxResult ZenityBox(UINT type, LPCSTR caption, LPCSTR text) {
    const char* kind = "--info";
    if ((type & BOX_ICON_MASK) == BOX_ICON_ERROR) {
        kind = "--error";
    } else if ((type & BOX_ICON_MASK) == MB_ICONWARNING) {
        kind = "--warning";
    }
    // Arguments as given, never through a shell; the text is shown as it is, not as markup.
    std::string title = std::string("--title=") + caption;
    std::string body = std::string("--text=") + text;
    std::string program = "zenity";
    std::string plain = "--no-markup";
    std::string kind_arg = kind;
    char* argv[] = {program.data(), kind_arg.data(), title.data(),
                    body.data(),    plain.data(),    nullptr};
    BoxSignals saved = CatchQuitDuringBox(text, caption, true);
    pid_t child = 0;
    if (posix_spawnp(&child, "zenity", nullptr, nullptr, argv, environ) != 0) {
        ReleaseQuitDuringBox(saved);
        return BoxResult::NOT_SHOWN;
    }
    int status = 0;
    BoxResult result = BoxResult::NOT_SHOWN;
    while (true) {
        pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            result = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? BoxResult::ANSWERED
                                                                   : BoxResult::NOT_SHOWN;
            break;
        }
        if (done < 0 && errno != EINTR) {
            break;
        }
        if (box_interrupted != 0) {
            kill(child, SIGTERM);
            waitpid(child, &status, 0);
            result = BoxResult::INTERRUPTED;
            break;
        }
        SDL_Delay(BOX_POLL_MS);
    }
    ReleaseQuitDuringBox(saved);
    return result;
}

}  // namespace

bool BACKEND_SdlVideoReady() {
    if (video_state == VideoState::NOT_STARTED) {
        video_state = StartVideo() ? VideoState::RUNNING : VideoState::FAILED;
        ApplyCursor();
        ApplyScreenSaver();
    }
    return video_state == VideoState::RUNNING;
}

SDL_Window* BACKEND_SdlWindow(HWND hwnd) {
    WindowEntry* entry = hwnd != nullptr ? FindEntry(hwnd) : nullptr;
    return entry != nullptr ? entry->window : nullptr;
}

void BACKEND_SdlReportFailure(const char* what) {
    std::string reason = SDL_GetError();
    for (char& c : reason) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    std::fprintf(stderr, "%s: %s\n", what, reason.empty() ? "no reason given" : reason.c_str());
}

bool BACKEND_Fails(const char* /*call*/, HRESULT* /*result*/) {
    return false;
}

void BACKEND_TextDrawn(LPCSTR /*text*/, int /*x*/, int /*y*/, DWORD /*color*/, int /*bk_mode*/) {}

void BACKEND_ScreenSize(int* width, int* height) {
    *width = 0;
    *height = 0;
    if (!BACKEND_SdlVideoReady()) {
        return;
    }
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(DESK_TargetDisplay(), &mode) != 0) {
        BACKEND_SdlReportFailure("SDL_GetDesktopDisplayMode failed");
        return;
    }
    *width = mode.w;
    *height = mode.h;
}

bool BACKEND_WindowCreated(HWND hwnd, LPCSTR title, int width, int height) {
    if (!BACKEND_SdlVideoReady()) {
        return false;
    }
    // Hidden until ShowWindow; borderless over the display, or the window the user asked for.
    SDL_Rect place{0, 0, width, height};
    Uint32 flags = 0;
    DESK_WindowPlacement(width, height, &place, &flags);
    SDL_Window* window = SDL_CreateWindow(title, place.x, place.y, place.w, place.h, flags);
    if (window == nullptr) {
        BACKEND_SdlReportFailure("SDL_CreateWindow failed");
        return false;
    }
    windows.push_back({hwnd, window});
    BACKEND_SdlWindowMade(window);
    BACKEND_SdlX11Watch(window);
    return true;
}

void BACKEND_WindowShown(HWND hwnd, bool visible) {
    SDL_Window* window = BACKEND_SdlWindow(hwnd);
    if (window == nullptr) {
        return;
    }
    if (visible) {
        SDL_ShowWindow(window);
        // Making the renderer may have remade the window since it was created.
        BACKEND_SdlX11Watch(window);
    } else {
        SDL_HideWindow(window);
    }
}

void BACKEND_WindowFocused(HWND hwnd) {
    SDL_Window* window = BACKEND_SdlWindow(hwnd);
    if (window == nullptr) {
        return;
    }
    SDL_RaiseWindow(window);
    // Drivers that cannot move the focus never report any either (dummy, offscreen): there the
    // window counts as active from now on.
    if (SDL_SetWindowInputFocus(window) != 0 || HeadlessDriver()) {
        SetFocused(hwnd, true);
    }
}

void BACKEND_WindowDestroyed(HWND hwnd) {
    for (auto it = windows.begin(); it != windows.end(); ++it) {
        if (it->hwnd == hwnd) {
            BACKEND_SdlWindowGone(it->window);
            BACKEND_SdlX11Forget(it->window);
            SDL_DestroyWindow(it->window);
            windows.erase(it);
            break;
        }
    }
    if (windows.empty()) {
        focused = false;
    }
}

void BACKEND_ShowCursor(bool visible) {
    cursor_visible = visible;
    ApplyCursor();
}

void BACKEND_AllowScreenSaver(bool allowed) {
    screen_saver_allowed = allowed;
    ApplyScreenSaver();
}

void BACKEND_AllowMonitorPower(bool allowed) {
    monitor_power_allowed = allowed;
    ApplyScreenSaver();
}

void BACKEND_PumpEvents(bool wait) {
    if (pumping) {
        return;
    }
    // A program that waits before any window exists still gets SIGINT and SIGTERM as SDL_QUIT.
    if (video_state != VideoState::RUNNING && (!wait || !StartEvents())) {
        return;
    }
    pumping = true;
    delivered = false;
    // X errors may have shown a window destroyed before its DestroyNotify came.
    PostDestroyedWindows();
    DrainQueue();
    while (wait && !delivered) {
        SDL_Event event;
        if (!SDL_WaitEvent(&event)) {
            BACKEND_SdlReportFailure("SDL_WaitEvent failed");
            break;
        }
        HandleEvent(event);
        DrainQueue();
    }
    pumping = false;
}

int MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    LPCSTR text = lpText != nullptr ? lpText : "";
    LPCSTR caption = lpCaption != nullptr ? lpCaption : "Error";
    // Asked to quit while start-up was blocked (a picture that is a pipe): nobody would answer.
    if (QuitAsked()) {
        WriteBox(text, caption, UNANSWERED_NOTE);
        return 0;
    }
    if (video_state == VideoState::FAILED || HeadlessDriver()) {
        WriteBox(text, caption, "");
        return 0;
    }
    if (ZenityBoxes()) {
        BoxResult result = ZenityBox(uType, caption, text);
        if (result == BoxResult::ANSWERED) {
            return IDOK;
        }
        WriteBox(text, caption, result == BoxResult::INTERRUPTED ? UNANSWERED_NOTE : "");
        return 0;
    }
    for (const WindowEntry& entry : windows) {
        BACKEND_SdlFocusToPointer(entry.window);
    }
    static bool fork_watched = pthread_atfork(nullptr, nullptr, InSdlBoxProcess) == 0;
    static_cast<void>(fork_watched);
    BoxSignals saved = CatchQuitDuringBox(text, caption, false);
    box_asker = getpid();
    sdl_box_up = 1;
    bool shown =
        SDL_ShowSimpleMessageBox(BoxIcon(uType), caption, text, BACKEND_SdlWindow(hWnd)) == 0;
    sdl_box_up = 0;
    ReleaseQuitDuringBox(saved);
    if (shown) {
        return IDOK;
    }
    BACKEND_SdlReportFailure("SDL_ShowSimpleMessageBox failed");
    WriteBox(text, caption, "");
    return 0;
}
