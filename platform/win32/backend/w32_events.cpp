// The native backend's event pump: activation, keys, close requests, the pointer and repaints.
#include "platform/win32/backend/w32_events.h"

#include "platform/backend.h"
#include "platform/common/params.h"
#include "platform/desktop/picture_run.h"
#include "platform/desktop/policy.h"
#include "platform/win32/backend/os_pace.h"
#include "platform/win32/backend/os_window.h"
#include "platform/win32/backend/w32_device.h"
#include "platform/window.h"

namespace {

// Activation as last reported to the layer, so that each change activates once.
bool active = false;
// Re-entry guard: a window procedure may peek at the queue while the pump sends it a message.
bool pumping = false;
// Whether the current pump has posted or sent anything: a blocking pump waits for that.
bool delivered = false;
// Whether the events handled since the desktop keys were last applied held a quit request (a
// close, ESC, which ends the program).
bool quit_seen = false;

void Post(UINT msg, WPARAM wparam, LPARAM lparam) {
    if (HWND main = PLAT_MainWindow()) {
        PostMessageA(main, msg, wparam, lparam);
        delivered = true;
    }
}

void Handle(const OSWIN_Event& event) {
    HWND main = PLAT_MainWindow();
    switch (event.kind) {
        case OSWIN_EventKind::ACTIVATE:
            if (main != nullptr && event.active != active) {
                active = event.active;
                PLAT_Activate(main, active);
                delivered = true;
            }
            break;
        case OSWIN_EventKind::KEY:
            // The backend's own keys (full screen, scale, screenshot, graph) stop here.
            quit_seen = quit_seen || event.vk == VK_ESCAPE;
            if (!POLICY_KeyDown(event.vk, event.alt, event.repeat)) {
                Post(WM_KEYDOWN, event.vk, static_cast<LPARAM>(event.lparam));
            }
            break;
        case OSWIN_EventKind::CLOSE:
            quit_seen = true;
            Post(WM_CLOSE, 0, 0);
            break;
        case OSWIN_EventKind::DROP:
            // A picture ends the run so that the next one shows it.
            delivered = PRUN_Dropped(OSWIN_DroppedFile(), BACKEND_NowNs()) || delivered;
            break;
        case OSWIN_EventKind::CURSOR:
            if (main != nullptr) {
                SendMessageA(main, WM_SETCURSOR, reinterpret_cast<WPARAM>(main),
                             PLAT_SetCursorClientMoveParam());
                delivered = true;
            }
            break;
        case OSWIN_EventKind::DISPLAY: {
            OSWIN_Monitor monitor{};
            int index = 0;
            if (OSWIN_WindowMonitor(&monitor, &index)) {
                OSPACE_Start(monitor.refresh_hz);
            }
            W32DEV_LayoutChanged();
            break;
        }
        case OSWIN_EventKind::SIZE:
            W32DEV_LayoutChanged();
            [[fallthrough]];
        case OSWIN_EventKind::PAINT:
            // While active the next frame draws it anyway.
            if (!active) {
                W32DEV_Redraw();
            }
            break;
    }
}

}  // namespace

void W32EVT_Pump(bool wait) {
    if (pumping) {
        return;
    }
    pumping = true;
    delivered = false;
    while (true) {
        OSWIN_Pump(wait);
        OSWIN_Event event;
        while (OSWIN_NextEvent(&event)) {
            Handle(event);
        }
        // What the desktop keys among them asked, done once.
        POLICY_ApplyKeys(quit_seen);
        quit_seen = false;
        if (!wait || delivered) {
            break;
        }
    }
    pumping = false;
}

void W32EVT_WindowGone() {
    active = false;
}
