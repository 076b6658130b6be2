// The SDL2 backend's side of platform/backend.h: each hook handed to the file that owns it.
#include "platform/backend.h"

#include <cstdio>
#include <string>

#include <SDL.h>

#include "platform/desktop/options.h"
#include "platform/desktop/picture_run.h"
#include "platform/desktop/policy.h"
#include "platform/posix/descriptors.h"
#include "platform/posix/signals.h"
#include "platform/sdl/sdl_device.h"
#include "platform/sdl/sdl_events.h"
#include "platform/sdl/sdl_identity.h"
#include "platform/sdl/sdl_mode.h"
#include "platform/sdl/sdl_report.h"
#include "platform/sdl/sdl_video.h"
#include "platform/sdl/sdl_wayland.h"
#include "platform/sdl/sdl_x11.h"
#include "platform/surfaces.h"
#include "platform/window.h"

namespace {
// As any start-up that did not complete.
constexpr int EXIT_INTERRUPTED = 1;
// Whether any frame has been shown in this process: a quit before it interrupted the start-up.
bool frame_shown = false;
// SDL waits for the window manager to map or unmap a window with no time limit of its own; a
// window manager that never does (one starved of CPU has been seen to) would leave an
// invisible process waiting for ever.
constexpr unsigned WINDOW_MANAGER_WAIT_S = 10;
constexpr char NOT_SHOWN_LINE[] =
    "bandroll: the window manager did not show the window within 10 s: ending now\n";
constexpr char NOT_HIDDEN_LINE[] =
    "bandroll: the window manager did not hide the window within 10 s: ending now\n";
}  // namespace

bool BACKEND_Start(int argc, char** argv, int* exit_code) {
    // Started with standard error closed (2>&-), the display connection would take its number
    // and every line said would go into it.
    if (!DESCRIPTORS_OpenStandard()) {
        *exit_code = REPORT_IMMEDIATE_EXIT;
        return false;
    }
    // Before anything that can block: a quit signal from here on is answered.
    SIGNALS_Start();
    std::string why;
    if (!DESCRIPTORS_Enough(&why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        *exit_code = REPORT_IMMEDIATE_EXIT;
        return false;
    }
    OPT_Parsed parsed = OPT_Parse(argc, argv);
    if (!parsed.run) {
        *exit_code = OPT_SayAndExit(parsed, stdout, stderr);
        return false;
    }
    OPT_SetCurrent(parsed.options);
    // A display that is not there is a bad command line too, said before anything shows. When
    // there is no video at all the program's own start-up reports that as always.
    if (std::string line; POLICY_NoSuchDisplay(&line)) {
        std::fprintf(stderr, "%s\n", line.c_str());
        *exit_code = OPT_USAGE_EXIT;
        return false;
    }
    if (!parsed.ignored.empty()) {
        std::fprintf(stderr, "%s\n", parsed.ignored.c_str());
    }
    std::string line;
    if (!PRUN_Start(parsed.options, &line)) {
        std::fprintf(stderr, "%s\n", line.c_str());
        // The box too wherever one can show, as for the program's own start-up failures; its
        // caption names the program.
        if (!VID_Headless() && VID_Ready()) {
            MessageBoxA(nullptr, line.substr(line.find(' ') + 1).c_str(), "bandroll",
                        MB_OK | MB_ICONWARNING);
        }
        *exit_code = PRUN_FAILED_EXIT;
        return false;
    }
    return true;
}

void BACKEND_PumpEvents(bool wait) {
    PRUN_Called(BACKEND_NowNs());
    EVT_Pump(wait);
}

void BACKEND_ScreenSize(int* width, int* height) {
    *width = 0;
    *height = 0;
    if (!VID_Ready()) {
        return;
    }
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(MODE_TargetDisplay(), &mode) != 0) {
        REPORT_Failure("SDL_GetDesktopDisplayMode failed");
        return;
    }
    *width = mode.w;
    *height = mode.h;
}

bool BACKEND_WindowCreated(HWND hwnd, LPCSTR /*title*/, int width, int height) {
    // Asked to quit while the display started: the start-up ends there, as interrupted.
    if (!VID_Ready() || SIGNALS_QuitAsked()) {
        return false;
    }
    // Hidden until ShowWindow; borderless over the display, or the window the user asked for.
    SDL_Rect place{0, 0, width, height};
    Uint32 flags = 0;
    MODE_WindowPlacement(width, height, &place, &flags);
    flags |= DEV_WindowFlags();
    SDL_Window* window = SDL_CreateWindow(IDENT_TITLE, place.x, place.y, place.w, place.h, flags);
    if (window == nullptr) {
        REPORT_Failure("SDL_CreateWindow failed");
        return false;
    }
    VID_AddWindow(hwnd, window);
    IDENT_SetIcon(window);
    WAYLAND_Watch(window);
    DEV_WindowMade(window);
    X11_Watch(window);
    return true;
}

void BACKEND_WindowShown(HWND hwnd, bool visible) {
    SDL_Window* window = VID_Window(hwnd);
    if (window == nullptr) {
        return;
    }
    SIGNALS_StepStart(WINDOW_MANAGER_WAIT_S, visible ? NOT_SHOWN_LINE : NOT_HIDDEN_LINE);
    if (visible) {
        SDL_ShowWindow(window);
    } else {
        SDL_HideWindow(window);
    }
    SIGNALS_StepDone();
    if (visible) {
        // Making the renderer may have remade the window since it was created.
        X11_Watch(window);
        IDENT_SetIcon(window);
    }
    DEV_WindowShown(window, visible);
    if (visible) {
        MODE_FitFramed(window);
    }
}

void BACKEND_WindowFocused(HWND hwnd) {
    SDL_Window* window = VID_Window(hwnd);
    if (window == nullptr) {
        return;
    }
    SDL_RaiseWindow(window);
    // Drivers that cannot move the focus never report any either (dummy, offscreen): there the
    // window counts as active from now on.
    if (SDL_SetWindowInputFocus(window) != 0 || VID_Headless()) {
        EVT_SetFocused(hwnd, true);
    }
}

void BACKEND_WindowDestroyed(HWND hwnd) {
    if (SDL_Window* window = VID_Window(hwnd)) {
        DEV_WindowGone(window);
        X11_GiveBackKeyboard(window);
        X11_Forget(window);
        VID_DestroyWindow(hwnd);
    }
    if (VID_WindowCount() == 0) {
        EVT_NoWindows();
    }
}

void BACKEND_ShowCursor(bool visible) {
    VID_ShowCursor(visible);
}

void BACKEND_AllowScreenSaver(bool allowed) {
    VID_AllowScreenSaver(allowed);
}

void BACKEND_AllowMonitorPower(bool allowed) {
    VID_AllowMonitorPower(allowed);
}

// The device's start-up steps refuse to go on after a quit signal: the start-up was
// interrupted, and its box's line says so.
HRESULT BACKEND_CreateDevice() {
    return SIGNALS_QuitAsked() ? DDERR_GENERIC : DEV_CreateDevice();
}

HRESULT BACKEND_SetCooperativeLevel(HWND hwnd, DWORD flags) {
    return SIGNALS_QuitAsked() ? DDERR_GENERIC : DEV_SetCooperativeLevel(hwnd, flags);
}

HRESULT BACKEND_SetDisplayMode(DWORD width, DWORD height, DWORD /*bpp*/) {
    return SIGNALS_QuitAsked() ? DDERR_GENERIC : DEV_SetDisplayMode(width, height);
}

LONG BACKEND_SurfacePitch(DWORD row_bytes) {
    return DEV_SurfacePitch(row_bytes);
}

HRESULT BACKEND_Present(const void* pixels, LONG pitch, DWORD width, DWORD height) {
    PRUN_Called(BACKEND_NowNs());
    HRESULT hr = DEV_Present(pixels, pitch, width, height);
    if (hr == DD_OK) {
        frame_shown = true;
        POLICY_Flipped();
    }
    return hr;
}

int BACKEND_ExitCode(int exit_code) {
    if (exit_code != 0 || frame_shown || !SIGNALS_QuitAsked()) {
        return exit_code;
    }
    std::fprintf(stderr, "bandroll: asked to quit before the first frame: start-up interrupted\n");
    return EXIT_INTERRUPTED;
}

bool BACKEND_ChainMemory(std::size_t stride, DWORD rows, BYTE* buffers[2]) {
    const bool supplied = DEV_ChainMemory(stride, rows, buffers);
    // The program's start-up reads its picture right after making the flip chain.
    PRUN_ChainMade();
    return supplied;
}

HRESULT BACKEND_Restore() {
    return DEV_Restore();
}
