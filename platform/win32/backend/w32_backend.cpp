// The native Windows backend's side of platform/backend.h: each hook handed to the file that
// owns it.
#include "platform/backend.h"

#include <string>
#include <vector>

#include "platform/desktop/options.h"
#include "platform/desktop/picture_run.h"
#include "platform/desktop/policy.h"
#include "platform/desktop/startup_box.h"
#include "platform/surfaces.h"
#include "platform/win32/backend/os_args.h"
#include "platform/win32/backend/os_box.h"
#include "platform/win32/backend/os_pace.h"
#include "platform/win32/backend/os_window.h"
#include "platform/win32/backend/w32_device.h"
#include "platform/win32/backend/w32_events.h"
#include "platform/win32/backend/w32_tell.h"

namespace {

// The layer's window that owns the one native window.
HWND owner = nullptr;

// The native window's title, in its title bar and task bar button. The program names its
// window too, but that window is a borderless popup whose title nobody was meant to see; the
// decorated window and the task bar button are this backend's, and say what the user started.
constexpr const char* WINDOW_TITLE = "bandroll";

// The monitor the program goes to: the option's, else the one holding the pointer.
OSWIN_Monitor TargetMonitor() {
    OSWIN_Monitor monitor{};
    if (!OSWIN_MonitorAt(OPT_Current().display, &monitor)) {
        OSWIN_MonitorAt(-1, &monitor);
    }
    return monitor;
}

}  // namespace

bool BACKEND_Start(int argc, char** argv, int* exit_code) {
    OSWIN_Start();
    // The arguments as typed, not as the ANSI code page's best fit made them.
    std::vector<std::string> arguments = OSARGS_Utf8();
    std::vector<const char*> wide_argv;
    for (const std::string& argument : arguments) {
        wide_argv.push_back(argument.c_str());
    }
    if (!wide_argv.empty()) {
        argc = static_cast<int>(wide_argv.size());
    }
    const char* const* args = wide_argv.empty() ? argv : wide_argv.data();
    OPT_Parsed parsed = OPT_Parse(argc, args);
    if (!parsed.run) {
        // A windowed program started from a shortcut has no streams: a box says it instead.
        if (!parsed.out.empty()) {
            W32TELL_Line(false, parsed.out, true);
        }
        if (!parsed.error.empty()) {
            W32TELL_Line(true, parsed.error + "\n", true);
        }
        *exit_code = parsed.exit_code;
        return false;
    }
    OPT_SetCurrent(parsed.options);
    // A display that is not there is a bad command line too, said before anything shows.
    if (std::string line; POLICY_NoSuchDisplay(&line)) {
        W32TELL_Line(true, line + "\n", true);
        *exit_code = OPT_USAGE_EXIT;
        return false;
    }
    if (!parsed.ignored.empty()) {
        W32TELL_Line(true, parsed.ignored + "\n", false);
    }
    std::string line;
    if (!PRUN_Start(parsed.options, &line)) {
        W32TELL_Line(true, line + "\n", true);
        *exit_code = PRUN_FAILED_EXIT;
        return false;
    }
    return true;
}

void BACKEND_PumpEvents(bool wait) {
    PRUN_Called(BACKEND_NowNs());
    W32EVT_Pump(wait);
}

void BACKEND_ScreenSize(int* width, int* height) {
    OSWIN_Monitor monitor = TargetMonitor();
    *width = monitor.rect.w;
    *height = monitor.rect.h;
}

bool BACKEND_WindowCreated(HWND hwnd, LPCSTR /*title*/, int /*width*/, int /*height*/) {
    // Borderless over the target monitor, or the window the user asked for.
    const OPT_Options& options = OPT_Current();
    OSWIN_Monitor monitor = TargetMonitor();
    if (!OSWIN_Create(WINDOW_TITLE, !options.window, options.window_width, options.window_height,
                      monitor.rect)) {
        STARTBOX_Failed("the system made none (" + OSBOX_LastError() + ")");
        return false;
    }
    owner = hwnd;
    OSPACE_Start(monitor.refresh_hz);
    return true;
}

void BACKEND_WindowShown(HWND hwnd, bool visible) {
    if (hwnd == owner) {
        OSWIN_Show(visible);
    }
}

void BACKEND_WindowFocused(HWND hwnd) {
    if (hwnd == owner) {
        OSWIN_Focus();
    }
}

void BACKEND_WindowDestroyed(HWND hwnd) {
    if (hwnd == owner) {
        W32DEV_WindowGone();
        W32EVT_WindowGone();
        OSWIN_Destroy();
        owner = nullptr;
    }
}

void BACKEND_ShowCursor(bool visible) {
    OSWIN_ShowCursor(visible);
}

void BACKEND_AllowScreenSaver(bool allowed) {
    OSWIN_AllowScreenSaver(allowed);
}

void BACKEND_AllowMonitorPower(bool allowed) {
    OSWIN_AllowMonitorPower(allowed);
}

HRESULT BACKEND_CreateDevice() {
    return W32DEV_CreateDevice();
}

HRESULT BACKEND_SetCooperativeLevel(HWND hwnd, DWORD /*flags*/) {
    return hwnd == owner ? W32DEV_SetCooperativeLevel() : DDERR_INVALIDPARAMS;
}

HRESULT BACKEND_SetDisplayMode(DWORD width, DWORD height, DWORD /*bpp*/) {
    return W32DEV_SetDisplayMode(width, height);
}

LONG BACKEND_SurfacePitch(DWORD row_bytes) {
    return W32DEV_SurfacePitch(row_bytes);
}

// No quit signal reaches a run on Windows: every quit comes through the window, and its code
// stands.
int BACKEND_ExitCode(int exit_code) {
    return exit_code;
}

HRESULT BACKEND_Present(const void* pixels, LONG pitch, DWORD width, DWORD height) {
    PRUN_Called(BACKEND_NowNs());
    HRESULT hr = W32DEV_Present(pixels, pitch, width, height);
    if (hr == DD_OK) {
        POLICY_Flipped();
    }
    return hr;
}

// The shared code allocates the flip chain.
bool BACKEND_ChainMemory(std::size_t /*stride*/, DWORD /*rows*/, BYTE* /*buffers*/[2]) {
    // The program's start-up reads its picture right after making the flip chain.
    PRUN_ChainMade();
    return false;
}

HRESULT BACKEND_Restore() {
    return W32DEV_Restore();
}
