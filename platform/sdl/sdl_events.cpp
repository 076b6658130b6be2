// The SDL2 backend's event pump: focus, keys, quit, display loss and destroyed windows as the
// layer's messages.
#include "platform/sdl/sdl_events.h"

#include <algorithm>

#include <SDL.h>

#include "platform/backend.h"
#include "platform/common/params.h"
#include "platform/desktop/picture_run.h"
#include "platform/desktop/policy.h"
#include "platform/sdl/sdl_device.h"
#include "platform/sdl/sdl_mode.h"
#include "platform/sdl/sdl_report.h"
#include "platform/sdl/sdl_video.h"
#include "platform/sdl/sdl_wayland.h"
#include "platform/sdl/sdl_x11.h"
#include "platform/window.h"

namespace {

// Focus as last reported to the layer, so that repeated focus events activate only once.
bool focused = false;
// Re-entry guard: a window procedure may peek at the queue while the pump sends it a message.
bool pumping = false;
// Whether the current pump has posted or sent anything: a blocking pump waits for that.
bool delivered = false;
// Whether the events handled since the last settle held a quit request (a signal, a close,
// ESC, which ends the program).
bool quit_seen = false;
// Whether the drop under way has given its first file, the one used.
bool drop_taken = false;

// SDL's x11 driver leaves full screen as a full-screen window is hidden (minimised: unmapped,
// no wait) and asks the window manager for it again each time the window is mapped, waiting
// 100 ms for the window to move, which it does not where the window manager kept it full
// screen. In a storm of minimise and restore, one pump of SDL's then held the program for
// 100 ms a cycle (4 s after 40) while the window was shown black. A full-screen window that
// is hidden leaves SDL's full screen at once instead, so that showing it again costs SDL
// nothing, and asks for it once, when a pump finds it shown again. The window's id (0 for
// none): a window destroyed meanwhile is not found by it.
Uint32 full_screen_again = 0;

// A window manager under load may still drop a request of the storm's (openbox has kept the
// window as the last restore left it, not full screen, while SDL counts it full screen): for
// a while after each return the window manager's own state is read back, at growing
// intervals, and full screen asked for again until it says so. Never past the program's mode:
// F11 to a window ends it.
constexpr Uint64 CONFIRM_FOR_MS = 2000;
constexpr Uint64 CONFIRM_FIRST_MS = 50;
constexpr Uint64 CONFIRM_LONGEST_MS = 400;
struct FullScreenConfirm {
    Uint32 window = 0;  // 0 while nothing is to be confirmed
    Uint64 until = 0;
    Uint64 next = 0;
    Uint64 interval = 0;
};
FullScreenConfirm confirm;

int OnEventPushed(void* /*context*/, SDL_Event* event) {
    if (event->type != SDL_WINDOWEVENT || event->window.event != SDL_WINDOWEVENT_HIDDEN ||
        !VID_DriverIs("x11")) {
        return 0;
    }
    SDL_Window* window = SDL_GetWindowFromID(event->window.windowID);
    if (window != nullptr && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0 &&
        SDL_SetWindowFullscreen(window, 0) == 0) {
        full_screen_again = event->window.windowID;
    }
    return 0;
}

bool ShownAndRestored(SDL_Window* window) {
    const Uint32 flags = SDL_GetWindowFlags(window);
    return (flags & SDL_WINDOW_SHOWN) != 0 && (flags & SDL_WINDOW_MINIMIZED) == 0;
}

// Once a pump has seen the window shown again: full screen, if it is still to be, and the
// window manager's state to be confirmed from now on.
void FullScreenAgain() {
    SDL_Window* window = SDL_GetWindowFromID(full_screen_again);
    if (window == nullptr) {
        full_screen_again = 0;
        return;
    }
    if (!ShownAndRestored(window)) {
        return;
    }
    full_screen_again = 0;
    if (!MODE_FullScreen()) {
        return;
    }
    if ((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) == 0 &&
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        REPORT_Failure("Full screen failed");
        return;
    }
    const Uint64 now = SDL_GetTicks64();
    confirm = {SDL_GetWindowID(window), now + CONFIRM_FOR_MS, now + CONFIRM_FIRST_MS,
               CONFIRM_FIRST_MS};
}

// A check that is due: ends once the window manager says full screen, the window is hidden
// again (its next return starts anew), the program's mode is a window, or time is up.
void ConfirmFullScreen() {
    const Uint64 now = SDL_GetTicks64();
    if (confirm.window == 0 || now < confirm.next) {
        return;
    }
    SDL_Window* window = SDL_GetWindowFromID(confirm.window);
    if (window == nullptr || !ShownAndRestored(window) || !MODE_FullScreen() ||
        now >= confirm.until || X11_AskFullScreen(window)) {
        confirm = {};
        return;
    }
    confirm.next = now + confirm.interval;
    confirm.interval = std::min(confirm.interval * 2, CONFIRM_LONGEST_MS);
}

// How long a blocking pump may wait for an event: until the next check, or for ever (-1).
int WaitLimitMs() {
    if (confirm.window == 0) {
        return -1;
    }
    const Uint64 now = SDL_GetTicks64();
    return confirm.next > now ? static_cast<int>(confirm.next - now) : 0;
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

void SendSetCursor(HWND hwnd) {
    Send(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), PLAT_SetCursorClientMoveParam());
}

void HandleWindowEvent(const SDL_WindowEvent& event) {
    HWND hwnd = VID_HwndOf(SDL_GetWindowFromID(event.windowID));
    switch (event.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            EVT_SetFocused(hwnd, true);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            EVT_SetFocused(hwnd, false);
            break;
        case SDL_WINDOWEVENT_CLOSE:
            quit_seen = true;
            Post(hwnd, WM_CLOSE, 0, 0);
            break;
        case SDL_WINDOWEVENT_ENTER:
            SendSetCursor(hwnd);
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            DEV_Exposed();
            // While active the next frame repaints anyway.
            if (!focused) {
                DEV_Redraw();
            }
            break;
        default:
            break;
    }
}

bool LostWayland() {
    for (int i = 0; i < VID_WindowCount(); ++i) {
        if (WAYLAND_Lost(VID_WindowAt(i))) {
            return true;
        }
    }
    return false;
}

// A window another client destroyed is a closed window: the program ends as it does on a
// close request.
void PostDestroyedWindows() {
    while (SDL_Window* window = X11_TakeGone()) {
        Post(VID_HwndOf(window), WM_CLOSE, 0, 0);
    }
}

void HandleEvent(const SDL_Event& event) {
    HWND main_window = PLAT_MainWindow();
    switch (event.type) {
        case SDL_QUIT:
            quit_seen = true;
            if (LostWayland()) {
                WAYLAND_EndOnLost();
            }
            // SIGINT, SIGTERM and SIGHUP: ended as the program ends on ESC.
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
            quit_seen = quit_seen || event.key.keysym.sym == SDLK_ESCAPE;
            if (!POLICY_KeyDown(static_cast<unsigned>(VirtualKey(event.key.keysym.sym)),
                                (event.key.keysym.mod & KMOD_ALT) != 0, event.key.repeat != 0)) {
                Post(main_window, WM_KEYDOWN, VirtualKey(event.key.keysym.sym),
                     PLAT_KeyDownParam(event.key.keysym.scancode, event.key.repeat != 0));
            }
            break;
        case SDL_DROPBEGIN:
        case SDL_DROPCOMPLETE:
            drop_taken = false;
            break;
        case SDL_DROPFILE:
            // The first file of a drop; a picture ends the run so that the next one shows it.
            if (!drop_taken && event.drop.file != nullptr) {
                drop_taken = true;
                delivered = PRUN_Dropped(event.drop.file, BACKEND_NowNs()) || delivered;
            }
            SDL_free(event.drop.file);
            break;
        case SDL_MOUSEMOTION:
            SendSetCursor(main_window);
            break;
        case SDL_SYSWMEVENT:
            X11_Event(event.syswm.msg);
            PostDestroyedWindows();
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            DEV_RenderReset();
            break;
        default:
            break;
    }
}

// After the events handled: X errors held meanwhile can be judged, and the desktop keys do
// what they asked, once.
void Settle() {
    X11_Settle();
    FullScreenAgain();
    ConfirmFullScreen();
    POLICY_ApplyKeys(quit_seen);
    quit_seen = false;
}

// Handles the events queued now, fetched once: under a key storm more keep arriving, and they
// wait for the next pump (the next frame), so that a quit request among them is answered
// within a frame.
void DrainQueue() {
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        HandleEvent(event);
    }
    Settle();
}

}  // namespace

void EVT_SetFocused(HWND hwnd, bool now_focused) {
    if (hwnd == nullptr || focused == now_focused) {
        return;
    }
    focused = now_focused;
    PLAT_Activate(hwnd, now_focused);
    delivered = true;
}

void EVT_NoWindows() {
    focused = false;
}

void EVT_Pump(bool wait) {
    if (pumping) {
        return;
    }
    // A program that waits before any window exists still gets the quit signals as SDL_QUIT.
    if (!VID_Running() && (!wait || !VID_StartEvents())) {
        return;
    }
    pumping = true;
    delivered = false;
    static bool watching = false;
    if (!watching) {
        SDL_AddEventWatch(OnEventPushed, nullptr);
        watching = true;
    }
    // X errors may have shown a window destroyed before its DestroyNotify came.
    PostDestroyedWindows();
    DrainQueue();
    while (wait && !delivered) {
        SDL_Event event;
        const int limit = WaitLimitMs();
        if (SDL_WaitEventTimeout(&event, limit) != 0) {
            HandleEvent(event);
        } else if (limit < 0) {
            REPORT_Failure("SDL_WaitEvent failed");
            break;
        }
        DrainQueue();
    }
    pumping = false;
}
