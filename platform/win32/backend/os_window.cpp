// The native window on the platform's SDK: its class, placement, full screen and back, and its
// messages turned into the neutral events of os_window.h.
#include <windows.h>
// After <windows.h>, which it builds on.
#include <shellapi.h>

#include <cstdio>
#include <cstring>

#include "platform/win32/backend/os_picture.h"
#include "platform/win32/backend/os_window.h"

namespace {

constexpr const char* CLASS_NAME = "bandroll_window";
constexpr int MAX_EVENTS = 64;
constexpr DWORD FULL_SCREEN_STYLE = WS_POPUP;
constexpr DWORD WINDOW_STYLE = WS_OVERLAPPEDWINDOW;
// lParam bits of a key message: the key was down before (auto-repeat), Alt was held.
constexpr LPARAM KEY_WAS_DOWN = LPARAM{1} << 30;
constexpr LPARAM KEY_ALT_HELD = LPARAM{1} << 29;

struct WindowState {
    HWND hwnd = nullptr;
    bool full_screen = true;
    // The window as it was before going full screen, and whether it has been one yet.
    RECT windowed{0, 0, 0, 0};
    bool windowed_before = false;
    // The last window placed from a size was made smaller to fit the work area.
    bool clamped = false;
    bool cursor_visible = true;
    bool screen_saver_allowed = true;
    bool monitor_power_allowed = true;
    bool class_registered = false;
    OSWIN_Event events[MAX_EVENTS];
    int first = 0;
    int count = 0;
};
WindowState window;

void Push(const OSWIN_Event& event) {
    if (window.count == MAX_EVENTS) {
        // A pump that was not called for a long time: the oldest events matter least.
        window.first = (window.first + 1) % MAX_EVENTS;
        --window.count;
    }
    window.events[(window.first + window.count) % MAX_EVENTS] = event;
    ++window.count;
}

void PushKind(OSWIN_EventKind kind) {
    Push(OSWIN_Event{kind, false, 0, 0, false, false});
}

// The first file of the last drop (os_picture.cpp reads it from the drop).
std::string dropped_file;

// The display requirement the platform is told: on while either request is refused.
void TellExecutionState() {
    EXECUTION_STATE state = ES_CONTINUOUS;
    if (!window.screen_saver_allowed || !window.monitor_power_allowed) {
        state |= ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED;
    }
    SetThreadExecutionState(state);
}

bool Describe(HMONITOR handle, OSWIN_Monitor* monitor);

// Puts a full-screen window over the whole of the monitor it is on.
bool CoverMonitor(HWND hwnd) {
    OSWIN_Monitor monitor{};
    if (!Describe(MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
        return false;
    }
    const OS_Rect& m = monitor.rect;
    return SetWindowPos(hwnd, nullptr, m.x, m.y, m.w, m.h, SWP_NOZORDER | SWP_NOACTIVATE) != 0;
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_ACTIVATEAPP:
            Push(OSWIN_Event{OSWIN_EventKind::ACTIVATE, wparam != 0, 0, 0, false, false});
            return 0;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: {
            bool alt = (lparam & KEY_ALT_HELD) != 0;
            Push(OSWIN_Event{OSWIN_EventKind::KEY, false, static_cast<unsigned>(wparam),
                             static_cast<std::int64_t>(lparam), alt, (lparam & KEY_WAS_DOWN) != 0});
            // Alt+F4 still closes the window; F10 and Alt never open a menu the window lacks.
            if (message == WM_SYSKEYDOWN && wparam == VK_F4) {
                break;
            }
            return 0;
        }
        case WM_SYSKEYUP:
        case WM_SYSCHAR:
            return 0;
        case WM_CLOSE:
            // The program decides: its own close destroys the window.
            PushKind(OSWIN_EventKind::CLOSE);
            return 0;
        case WM_SETCURSOR:
            if (LOWORD(lparam) == HTCLIENT) {
                PushKind(OSWIN_EventKind::CURSOR);
                SetCursor(window.cursor_visible ? LoadCursor(nullptr, IDC_ARROW) : nullptr);
                return TRUE;
            }
            break;
        case WM_SYSCOMMAND:
            if (((wparam & 0xFFF0) == SC_SCREENSAVE && !window.screen_saver_allowed) ||
                ((wparam & 0xFFF0) == SC_MONITORPOWER && !window.monitor_power_allowed) ||
                (wparam & 0xFFF0) == SC_KEYMENU) {
                return 0;
            }
            break;
        case WM_PAINT: {
            // Validated here, drawn by whoever holds the frame: the pixels live in the bitmap.
            PAINTSTRUCT paint;
            BeginPaint(hwnd, &paint);
            EndPaint(hwnd, &paint);
            PushKind(OSWIN_EventKind::PAINT);
            return 0;
        }
        case WM_ERASEBKGND:
            // The frame covers everything; erasing would only flicker.
            return 1;
        case WM_SIZE:
            PushKind(OSWIN_EventKind::SIZE);
            return 0;
        case WM_DROPFILES:
            dropped_file = OSPIC_DroppedFile(reinterpret_cast<void*>(wparam));
            if (!dropped_file.empty()) {
                PushKind(OSWIN_EventKind::DROP);
            }
            return 0;
        case WM_DISPLAYCHANGE:
            // Another program switched the mode, or the user did: full screen stays full.
            if (window.full_screen) {
                CoverMonitor(hwnd);
            }
            PushKind(OSWIN_EventKind::DISPLAY);
            break;
        default:
            break;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

struct MonitorSearch {
    int wanted;
    int seen;
    HMONITOR found;
};

BOOL CALLBACK CountMonitor(HMONITOR monitor, HDC /*dc*/, LPRECT /*rect*/, LPARAM param) {
    auto* search = reinterpret_cast<MonitorSearch*>(param);
    if (search->seen == search->wanted) {
        search->found = monitor;
    }
    ++search->seen;
    return TRUE;
}

bool Describe(HMONITOR handle, OSWIN_Monitor* monitor) {
    MONITORINFOEXA info{};
    info.cbSize = sizeof info;
    if (handle == nullptr || !GetMonitorInfoA(handle, &info)) {
        return false;
    }
    const RECT& r = info.rcMonitor;
    monitor->rect = OS_Rect{r.left, r.top, r.right - r.left, r.bottom - r.top};
    std::snprintf(monitor->name, sizeof monitor->name, "%s", info.szDevice);
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    monitor->refresh_hz = 0;
    // 0 and 1 stand for the hardware's default rate, which says nothing.
    if (EnumDisplaySettingsA(info.szDevice, ENUM_CURRENT_SETTINGS, &mode) &&
        mode.dmDisplayFrequency > 1) {
        monitor->refresh_hz = static_cast<int>(mode.dmDisplayFrequency);
    }
    return true;
}

int IndexOf(HMONITOR handle) {
    for (int i = 0; i < OSWIN_MonitorCount(); ++i) {
        MonitorSearch search{i, 0, nullptr};
        EnumDisplayMonitors(nullptr, nullptr, CountMonitor, reinterpret_cast<LPARAM>(&search));
        if (search.found == handle) {
            return i;
        }
    }
    return 0;
}

// The work area (without the task bar) of the monitor holding most of rect.
OS_Rect WorkArea(const OS_Rect& rect) {
    RECT r{rect.x, rect.y, rect.x + rect.w, rect.y + rect.h};
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoA(MonitorFromRect(&r, MONITOR_DEFAULTTOPRIMARY), &info)) {
        return rect;
    }
    const RECT& w = info.rcWork;
    return OS_Rect{w.left, w.top, w.right - w.left, w.bottom - w.top};
}

// The outer rectangle of a window whose client area is width x height, made no larger than
// the work area of monitor (its frame included), centred there: placed from the size asked
// for, a window larger than the desktop would open with its title bar and close box out of
// reach.
RECT Centred(const OS_Rect& monitor, int width, int height) {
    const OS_Rect area = WorkArea(monitor);
    RECT rect{0, 0, width, height};
    AdjustWindowRectEx(&rect, WINDOW_STYLE, FALSE, 0);
    int w = rect.right - rect.left;
    int h = rect.bottom - rect.top;
    window.clamped = w > area.w || h > area.h;
    w = w < area.w ? w : area.w;
    h = h < area.h ? h : area.h;
    int x = area.x + (area.w - w) / 2;
    int y = area.y + (area.h - h) / 2;
    return RECT{x, y, x + w, y + h};
}

// Frames drawn by the program are the monitor's real pixels, not a scaled-up copy.
void BeDpiAware() {
    using SetContext = BOOL(WINAPI*)(HANDLE);
    HMODULE user = GetModuleHandleA("user32.dll");
    auto set_context = reinterpret_cast<SetContext>(
        reinterpret_cast<void (*)()>(GetProcAddress(user, "SetProcessDpiAwarenessContext")));
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, named by value for older SDK headers.
    if (set_context == nullptr || !set_context(reinterpret_cast<HANDLE>(-4))) {
        SetProcessDPIAware();
    }
}

}  // namespace

void OSWIN_Start() {
    BeDpiAware();
}

int OSWIN_MonitorCount() {
    MonitorSearch search{-1, 0, nullptr};
    EnumDisplayMonitors(nullptr, nullptr, CountMonitor, reinterpret_cast<LPARAM>(&search));
    return search.seen;
}

bool OSWIN_MonitorAt(int index, OSWIN_Monitor* monitor) {
    HMONITOR handle = nullptr;
    if (index < 0) {
        POINT pointer{0, 0};
        GetCursorPos(&pointer);
        handle = MonitorFromPoint(pointer, MONITOR_DEFAULTTOPRIMARY);
    } else {
        MonitorSearch search{index, 0, nullptr};
        EnumDisplayMonitors(nullptr, nullptr, CountMonitor, reinterpret_cast<LPARAM>(&search));
        handle = search.found;
    }
    return Describe(handle, monitor);
}

bool OSWIN_Create(const char* title, bool full_screen, int width, int height,
                  const OS_Rect& monitor) {
    if (window.hwnd != nullptr) {
        return false;
    }
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (!window.class_registered) {
        WNDCLASSA wc{};
        // One device context for the window's life: the present path keeps it.
        wc.style = CS_OWNDC;
        wc.lpfnWndProc = WindowProc;
        wc.hInstance = instance;
        // The program's own icon, resource IDI_APPLICATION (packaging/windows/bandroll.rc.in).
        wc.hIcon = LoadIcon(instance, IDI_APPLICATION);
        wc.hCursor = nullptr;
        wc.hbrBackground = nullptr;
        wc.lpszClassName = CLASS_NAME;
        if (RegisterClassA(&wc) == 0) {
            return false;
        }
        window.class_registered = true;
    }
    window.full_screen = full_screen;
    RECT place{monitor.x, monitor.y, monitor.x + monitor.w, monitor.y + monitor.h};
    DWORD style = FULL_SCREEN_STYLE;
    if (!full_screen) {
        place = Centred(monitor, width, height);
        style = WINDOW_STYLE;
        window.windowed_before = true;
    }
    window.hwnd = CreateWindowExA(0, CLASS_NAME, title, style, place.left, place.top,
                                  place.right - place.left, place.bottom - place.top, nullptr,
                                  nullptr, instance, nullptr);
    if (window.hwnd != nullptr) {
        // A picture dropped on the window starts the demo over on it.
        DragAcceptFiles(window.hwnd, TRUE);
    }
    return window.hwnd != nullptr;
}

bool OSWIN_Exists() {
    return window.hwnd != nullptr;
}

void OSWIN_Show(bool visible) {
    if (window.hwnd != nullptr) {
        ShowWindow(window.hwnd, visible ? SW_SHOW : SW_HIDE);
    }
}

void OSWIN_Focus() {
    if (window.hwnd != nullptr) {
        SetForegroundWindow(window.hwnd);
        SetFocus(window.hwnd);
    }
}

void OSWIN_Destroy() {
    if (window.hwnd != nullptr) {
        HWND hwnd = window.hwnd;
        window.hwnd = nullptr;
        DestroyWindow(hwnd);
    }
    window.count = 0;
}

bool OSWIN_SetFullScreen(bool full_screen, int width, int height) {
    if (window.hwnd == nullptr || full_screen == window.full_screen) {
        return window.hwnd != nullptr;
    }
    RECT place{};
    if (full_screen) {
        GetWindowRect(window.hwnd, &window.windowed);
        OSWIN_Monitor monitor{};
        if (!Describe(MonitorFromWindow(window.hwnd, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
            return false;
        }
        const OS_Rect& m = monitor.rect;
        place = RECT{m.x, m.y, m.x + m.w, m.y + m.h};
    } else if (window.windowed_before) {
        place = window.windowed;
    } else {
        OSWIN_Monitor monitor{};
        if (!Describe(MonitorFromWindow(window.hwnd, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
            return false;
        }
        place = Centred(monitor.rect, width, height);
        window.windowed_before = true;
    }
    SetWindowLongPtrA(
        window.hwnd, GWL_STYLE,
        static_cast<LONG_PTR>((full_screen ? FULL_SCREEN_STYLE : WINDOW_STYLE) | WS_VISIBLE));
    window.full_screen = full_screen;
    return SetWindowPos(window.hwnd, HWND_TOP, place.left, place.top, place.right - place.left,
                        place.bottom - place.top, SWP_FRAMECHANGED | SWP_SHOWWINDOW) != 0;
}

bool OSWIN_FullScreen() {
    return window.full_screen;
}

bool OSWIN_WindowClamped() {
    return window.clamped;
}

void OSWIN_ClientSize(int* width, int* height) {
    RECT rect{0, 0, 0, 0};
    if (window.hwnd == nullptr || IsIconic(window.hwnd) || !GetClientRect(window.hwnd, &rect)) {
        rect = RECT{0, 0, 0, 0};
    }
    *width = rect.right - rect.left;
    *height = rect.bottom - rect.top;
}

bool OSWIN_WindowMonitor(OSWIN_Monitor* monitor, int* index) {
    if (window.hwnd == nullptr) {
        return false;
    }
    HMONITOR handle = MonitorFromWindow(window.hwnd, MONITOR_DEFAULTTOPRIMARY);
    *index = IndexOf(handle);
    return Describe(handle, monitor);
}

void OSWIN_ShowCursor(bool visible) {
    window.cursor_visible = visible;
    SetCursor(visible ? LoadCursor(nullptr, IDC_ARROW) : nullptr);
}

void OSWIN_AllowScreenSaver(bool allowed) {
    window.screen_saver_allowed = allowed;
    TellExecutionState();
}

void OSWIN_AllowMonitorPower(bool allowed) {
    window.monitor_power_allowed = allowed;
    TellExecutionState();
}

void OSWIN_Pump(bool wait) {
    while (true) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // Nobody posts the platform's quit message to this thread but the platform
            // itself at log-off: the window is asked to close instead.
            if (msg.message == WM_QUIT) {
                PushKind(OSWIN_EventKind::CLOSE);
                continue;
            }
            DispatchMessageA(&msg);
        }
        if (!wait || window.count > 0) {
            return;
        }
        // Wakes for posted and sent messages alike (another program's activation is sent).
        MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

const std::string& OSWIN_DroppedFile() {
    return dropped_file;
}

bool OSWIN_NextEvent(OSWIN_Event* event) {
    if (window.count == 0) {
        return false;
    }
    *event = window.events[window.first];
    window.first = (window.first + 1) % MAX_EVENTS;
    --window.count;
    return true;
}

void* OSWIN_NativeHandle() {
    return window.hwnd;
}
