// Window classes, windows, the one message queue, the cursor and the activation sequence.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/common/internal.h"
#include "platform/window.h"

// Keeps the window system's state in one window_system object and tells the backend about changes
// it has to show. A class must be registered before CreateWindowExA can find it, and each window
// copies its procedure and cursor from the class. Posted messages wait in the queue until
// PeekMessageA or GetMessageA, which pump the backend first, take them; DispatchMessageA then
// calls the window's procedure, while sent messages reach it directly. What the program passes on
// to DefWindowProcA comes back as state changes: closing, the cursor, the screen saver and monitor
// power.
struct PlatWindow {
    WNDPROC proc;
    HCURSOR cursor;
    bool alive;
    bool destroying;
    std::string class_name;
    std::string title;
    // CreateWindowExA's arguments and the window's state; its strings point at the two above
    // (a window never moves: it lives behind a unique_ptr). PLAT_WindowRecordOf fills in
    // focused and alive.
    PLAT_WindowRecord record;
};

// The only stock icon and cursor; their handles are just distinct addresses.
struct PlatIcon {
    int unused;
};
struct PlatCursor {
    int unused;
};

namespace {

struct WindowClass {
    std::string name;
    WNDPROC proc;
    HCURSOR cursor;
    // The whole record as registered, strings copied, for PLAT_ClassRecord.
    WNDCLASSA record;
    std::string menu_name;
    // Tells a null menu name from an empty one, since menu_name is "" for both.
    bool has_menu_name;
};

// Class atoms start where string atoms do, so that none is 0.
constexpr ATOM FIRST_ATOM = 0xC000;

PlatIcon app_icon{};
PlatCursor arrow_cursor{};

struct WindowSystem {
    std::vector<WindowClass> classes;
    // Every window since the last reset, destroyed ones too, so a dead handle never aliases
    // a live one.
    std::vector<std::unique_ptr<PlatWindow>> windows;
    HWND focus = nullptr;
    std::deque<MSG> queue;
    // Quitting is a flag and not a queue entry, so WM_QUIT comes out only once the queue is empty,
    // and repeated PostQuitMessage calls before that give one WM_QUIT with the latest code.
    bool quit_pending = false;
    int quit_code = 0;
    HCURSOR cursor = &arrow_cursor;
    bool screen_saver_allowed = true;
    bool monitor_power_allowed = true;
};
WindowSystem window_system;

// Drops the HRESULT, because each window call reports failure with its own value.
bool fails(const char* call) {
    HRESULT ignored = 0;
    return BACKEND_Fails(call, &ignored);
}

// Names must match exactly, case included. The result points into the classes vector, so it must
// not be kept across a RegisterClassA.
const WindowClass* find_class(LPCSTR name) {
    if (name == nullptr) {
        return nullptr;
    }
    for (const WindowClass& wc : window_system.classes) {
        if (wc.name == name) {
            return &wc;
        }
    }
    return nullptr;
}

// The layer's own sends (WM_DESTROY, activation) are not the program's calls, so they bypass
// fault injection and call counts.
LRESULT send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Covers a null hwnd and a window destroyed after its message was queued: both get 0 and no
    // procedure runs.
    if (!PLAT_IsWindow(hwnd)) {
        return 0;
    }
    // The procedure may destroy its own window; the object stays in the windows list, so hwnd
    // still points at valid memory afterwards.
    return hwnd->proc(hwnd, msg, wParam, lParam);
}

bool message_ready() {
    return !window_system.queue.empty() || window_system.quit_pending;
}

// Copies the next message out, taking it off the queue when remove is set. Only called when
// message_ready().
void take_message(MSG* msg, bool remove) {
    if (!window_system.queue.empty()) {
        *msg = window_system.queue.front();
        if (remove) {
            window_system.queue.pop_front();
        }
        return;
    }
    *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(window_system.quit_code), 0, 0};
    if (remove) {
        window_system.quit_pending = false;
    }
}

// Only unfiltered reads are supported; a window or a message range is refused instead of being
// ignored.
bool filters_ok(const MSG* msg, HWND hwnd, UINT min, UINT max) {
    return msg != nullptr && hwnd == nullptr && min == 0 && max == 0;
}

// A null cursor means a hidden pointer, here and in PLAT_CursorVisible.
void set_cursor(HCURSOR cursor) {
    window_system.cursor = cursor;
    BACKEND_ShowCursor(cursor != nullptr);
}

void allow_screen_saver(bool allowed) {
    window_system.screen_saver_allowed = allowed;
    BACKEND_AllowScreenSaver(allowed);
}

void allow_monitor_power(bool allowed) {
    window_system.monitor_power_allowed = allowed;
    BACKEND_AllowMonitorPower(allowed);
}

}  // namespace

bool PLAT_IsWindow(HWND hwnd) {
    if (hwnd == nullptr) {
        return false;
    }
    // The handle is compared, not dereferenced, so stale or made-up values can be asked about.
    for (const auto& w : window_system.windows) {
        if (w.get() == hwnd) {
            return w->alive;
        }
    }
    return false;
}

ATOM RegisterClassA(const WNDCLASSA* wc) {
    if (fails("RegisterClassA") || wc == nullptr || wc->lpfnWndProc == nullptr ||
        wc->lpszClassName == nullptr || find_class(wc->lpszClassName) != nullptr) {
        return 0;
    }
    // The copied WNDCLASSA still holds the caller's string pointers, which may not outlive this
    // call; PLAT_ClassRecord replaces them with the strings stored beside it.
    window_system.classes.push_back({wc->lpszClassName, wc->lpfnWndProc, wc->hCursor, *wc,
                                     wc->lpszMenuName != nullptr ? wc->lpszMenuName : "",
                                     wc->lpszMenuName != nullptr});
    // The atom follows from the position: the first class gets 0xC000, the second 0xC001. That
    // holds because classes are only appended until a reset.
    return static_cast<ATOM>(FIRST_ATOM + window_system.classes.size() - 1);
}

HWND CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int x,
                     int y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                     HINSTANCE hInstance, void* lpParam) {
    const WindowClass* wc = fails("CreateWindowExA") ? nullptr : find_class(lpClassName);
    if (wc == nullptr || hWndParent != nullptr) {
        return nullptr;
    }
    // Listed first so that the backend's hook already sees a live window.
    auto window = std::make_unique<PlatWindow>(
        PlatWindow{wc->proc, wc->cursor, true, false, wc->name,
                   lpWindowName != nullptr ? lpWindowName : "", PLAT_WindowRecord{}});
    // The address serves as the handle; moving the unique_ptr into the list below does not change
    // it.
    HWND hwnd = window.get();
    // Filled in only now because class_name and title must point at the strings inside the
    // finished window. A show_command of -1 means ShowWindow has not been called yet.
    window->record = PLAT_WindowRecord{.hwnd = hwnd,
                                       .ex_style = dwExStyle,
                                       .class_name = window->class_name.c_str(),
                                       .title = window->title.c_str(),
                                       .style = dwStyle,
                                       .x = x,
                                       .y = y,
                                       .width = nWidth,
                                       .height = nHeight,
                                       .menu = hMenu,
                                       .instance = hInstance,
                                       .param = lpParam,
                                       .show_command = -1,
                                       .visible = false,
                                       .focused = false,
                                       .alive = true};
    window_system.windows.push_back(std::move(window));
    if (!BACKEND_WindowCreated(hwnd, hwnd->title.c_str(), nWidth, nHeight)) {
        // Removes the last entry, which relies on the hook not having created another window in
        // the meantime.
        window_system.windows.pop_back();
        return nullptr;
    }
    return hwnd;
}

BOOL ShowWindow(HWND hwnd, int nCmdShow) {
    if (fails("ShowWindow") || !PLAT_IsWindow(hwnd)) {
        return FALSE;
    }
    // The result is the earlier visibility, as in Win32, so the first successful show returns
    // FALSE just as a failure does.
    const bool was_visible = hwnd->record.visible;
    hwnd->record.visible = nCmdShow != SW_HIDE;
    hwnd->record.show_command = nCmdShow;
    BACKEND_WindowShown(hwnd, hwnd->record.visible);
    return was_visible ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hwnd) {
    // Drawing happens through the surfaces only, so there is nothing to bring up to date.
    return !fails("UpdateWindow") && PLAT_IsWindow(hwnd) ? TRUE : FALSE;
}

HWND SetFocus(HWND hwnd) {
    if (fails("SetFocus") || !PLAT_IsWindow(hwnd)) {
        return nullptr;
    }
    // Null also stands for "nothing had the focus", so a null result does not prove failure.
    HWND previous = PLAT_IsWindow(window_system.focus) ? window_system.focus : nullptr;
    window_system.focus = hwnd;
    BACKEND_WindowFocused(hwnd);
    return previous;
}

BOOL DestroyWindow(HWND hwnd) {
    // The destroying flag is never cleared, so a procedure that calls DestroyWindow again while
    // handling WM_DESTROY gets FALSE instead of recursing.
    if (fails("DestroyWindow") || !PLAT_IsWindow(hwnd) || hwnd->destroying) {
        return FALSE;
    }
    // Still alive while its procedure handles WM_DESTROY, as procedures expect.
    hwnd->destroying = true;
    send(hwnd, WM_DESTROY, 0, 0);
    hwnd->alive = false;
    // Checked after the send, since the procedure may have moved the focus while handling
    // WM_DESTROY.
    if (window_system.focus == hwnd) {
        window_system.focus = nullptr;
    }
    // By now PLAT_IsWindow is false for hwnd, but its memory stays until PLAT_ResetWindows.
    BACKEND_WindowDestroyed(hwnd);
    return TRUE;
}

int GetSystemMetrics(int nIndex) {
    if (fails("GetSystemMetrics") || (nIndex != SM_CXSCREEN && nIndex != SM_CYSCREEN)) {
        return 0;
    }
    int width = 0;
    int height = 0;
    BACKEND_ScreenSize(&width, &height);
    return nIndex == SM_CXSCREEN ? width : height;
}

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM /*lParam*/) {
    if (fails("DefWindowProcA") || !PLAT_IsWindow(hwnd)) {
        return 0;
    }
    switch (msg) {
        case WM_CLOSE:
            // This is the public call, so unlike the layer's own sends it passes through fault
            // injection.
            DestroyWindow(hwnd);
            break;
        case WM_SETCURSOR:
            set_cursor(hwnd->cursor);
            break;
        case WM_SYSCOMMAND:
            if (wParam == SC_SCREENSAVE) {
                // PLAT_Activate switches both permissions off and then sends these commands. A
                // program that passes them on here gets the screen saver or monitor power back;
                // one that handles them itself keeps them off.
                allow_screen_saver(true);
            } else if (wParam == SC_MONITORPOWER) {
                allow_monitor_power(true);
            }
            break;
        default:
            break;
    }
    return 0;
}

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (fails("SendMessageA")) {
        return 0;
    }
    return send(hwnd, msg, wParam, lParam);
}

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // A null hwnd is accepted and queued, but DispatchMessageA finds no window for such a message
    // and returns 0.
    if (fails("PostMessageA") || (hwnd != nullptr && !PLAT_IsWindow(hwnd))) {
        return FALSE;
    }
    // The program never reads a message's time; stamping it would read (and advance) a clock.
    window_system.queue.push_back(MSG{hwnd, msg, wParam, lParam, 0});
    return TRUE;
}

void PostQuitMessage(int nExitCode) {
    if (fails("PostQuitMessage")) {
        return;
    }
    window_system.quit_pending = true;
    window_system.quit_code = nExitCode;
}

BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
    if (fails("PeekMessageA") || !filters_ok(msg, hwnd, wMsgFilterMin, wMsgFilterMax) ||
        (wRemoveMsg != PM_NOREMOVE && wRemoveMsg != PM_REMOVE)) {
        return FALSE;
    }
    // Pumped before looking, so that events the backend already has can be seen by this very call.
    BACKEND_PumpEvents(false);
    if (!message_ready()) {
        return FALSE;
    }
    take_message(msg, wRemoveMsg == PM_REMOVE);
    return TRUE;
}

BOOL GetMessageA(MSG* msg, HWND hwnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
    if (fails("GetMessageA") || !filters_ok(msg, hwnd, wMsgFilterMin, wMsgFilterMax)) {
        // Nonzero, so a loop that tests only for 0 does not stop on it; callers have to check for
        // -1 separately.
        return -1;
    }
    // Done even when messages are already queued; otherwise a full queue would skip the loop below
    // and keep the backend from being pumped.
    BACKEND_PumpEvents(false);
    // A wait may end on a sent message alone; keep waiting until something is queued.
    while (!message_ready()) {
        BACKEND_PumpEvents(true);
    }
    take_message(msg, true);
    // Looks at the message alone, so a WM_QUIT sent through PostMessageA also ends the caller's
    // loop.
    return msg->message == WM_QUIT ? 0 : 1;
}

BOOL TranslateMessage(const MSG* msg) {
    // Called only for its effect in the backend; the result is FALSE either way.
    fails("TranslateMessage");
    (void)msg;
    return FALSE;
}

LRESULT DispatchMessageA(const MSG* msg) {
    if (fails("DispatchMessageA") || msg == nullptr) {
        return 0;
    }
    // Uses send and not SendMessageA, so a dispatch does not also pass through that call's fault
    // injection.
    return send(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL WaitMessage() {
    if (fails("WaitMessage")) {
        return FALSE;
    }
    // One wait is enough: a sent message (activation, say) may be all that arrives, and the
    // caller's loop has to see its effect.
    if (!message_ready()) {
        BACKEND_PumpEvents(true);
    }
    return TRUE;
}

HCURSOR SetCursor(HCURSOR hCursor) {
    // Null is valid and hides the pointer. A null result may mean a refused handle or that the
    // pointer was hidden before.
    if (fails("SetCursor") || (hCursor != nullptr && hCursor != &arrow_cursor)) {
        return nullptr;
    }
    HCURSOR previous = window_system.cursor;
    set_cursor(hCursor);
    return previous;
}

HICON LoadIconA(HINSTANCE /*hInstance*/, LPCSTR lpIconName) {
    // Compares pointer values, not text: stock names are small integers cast to pointers and must
    // not be read as strings.
    if (fails("LoadIconA") || lpIconName != IDI_APPLICATION) {
        return nullptr;
    }
    return &app_icon;
}

HCURSOR LoadCursorA(HINSTANCE /*hInstance*/, LPCSTR lpCursorName) {
    if (fails("LoadCursorA") || lpCursorName != IDC_ARROW) {
        return nullptr;
    }
    return &arrow_cursor;
}

void PLAT_Activate(HWND hwnd, bool active) {
    if (!PLAT_IsWindow(hwnd)) {
        return;
    }
    // The program hears of the change before the permissions move. If its procedure destroys the
    // window here, the later sends find it dead and do nothing.
    send(hwnd, WM_ACTIVATEAPP, active ? 1 : 0, 0);
    if (!active) {
        allow_screen_saver(true);
        allow_monitor_power(true);
        return;
    }
    // Both go off before the commands are sent, so that DefWindowProcA can switch them on again;
    // in the other order its answer would be overwritten.
    allow_screen_saver(false);
    allow_monitor_power(false);
    send(hwnd, WM_SYSCOMMAND, SC_SCREENSAVE, 0);
    send(hwnd, WM_SYSCOMMAND, SC_MONITORPOWER, 0);
}

bool PLAT_ClassRecord(LPCSTR name, WNDCLASSA* record) {
    const WindowClass* wc = find_class(name);
    if (wc == nullptr || record == nullptr) {
        return false;
    }
    *record = wc->record;
    // The strings still belong to the class entry. A later RegisterClassA may move the entries and
    // a reset drops them, so callers should copy what they want to keep.
    record->lpszClassName = wc->name.c_str();
    record->lpszMenuName = wc->has_menu_name ? wc->menu_name.c_str() : nullptr;
    return true;
}

bool PLAT_WindowRecordOf(HWND hwnd, PLAT_WindowRecord* record) {
    if (hwnd == nullptr || record == nullptr) {
        return false;
    }
    // Destroyed windows are found too, so their last title, size and show command can still be
    // read, with alive false.
    for (const auto& w : window_system.windows) {
        if (w.get() == hwnd) {
            *record = w->record;
            record->focused = w->alive && window_system.focus == hwnd;
            record->alive = w->alive;
            return true;
        }
    }
    return false;
}

HWND PLAT_MainWindow() {
    // Newest first: with A, B and C created in that order and C destroyed, the result is B.
    for (auto it = window_system.windows.rbegin(); it != window_system.windows.rend(); ++it) {
        if ((*it)->alive) {
            return it->get();
        }
    }
    return nullptr;
}

bool PLAT_CursorVisible() {
    return window_system.cursor != nullptr;
}
bool PLAT_ScreenSaverAllowed() {
    return window_system.screen_saver_allowed;
}
bool PLAT_MonitorPowerAllowed() {
    return window_system.monitor_power_allowed;
}

void PLAT_ResetWindows() {
    // Drops windows, classes and queued messages without sending WM_DESTROY or calling the
    // backend's hooks, and all earlier handles become invalid.
    window_system = WindowSystem{};
}
