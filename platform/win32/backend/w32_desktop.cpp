// The native backend's answers to the desktop policy (platform/desktop/policy.h): the window
// mode, redraws, the frame shown, the screenshot's folder and file, the --verbose line's facts
// and the displays.
#include <string>

#include "platform/desktop/options.h"
#include "platform/desktop/policy.h"
#include "platform/win32/backend/os_pace.h"
#include "platform/win32/backend/os_window.h"
#include "platform/win32/backend/w32_device.h"
#include "platform/win32/backend/w32_screenshot.h"
#include "platform/win32/backend/w32_tell.h"

// Answers the policy by passing each call on to the window, device, pacing, screenshot or message
// code, and keeps no state of its own. A layout change only marks the device's bitmap as out of
// date; the next present or redraw remakes it. Until then BACKEND_Describe gives the output size
// of the old layout, beside a full-screen state read fresh from the window.
bool BACKEND_ToggleMode() {
    const OPT_Options& options = OPT_Current();
    const bool switched =
        OSWIN_SetFullScreen(!OSWIN_FullScreen(), options.window_width, options.window_height);
    if (!switched) {
        W32TELL_Line(true, "bandroll: switching between full screen and a window failed\n", false);
    }
    // Refused half-way (its style set, not its place) the window has still changed: it is laid
    // out and drawn again either way.
    W32DEV_LayoutChanged();
    return true;
}

void BACKEND_LayoutChanged() {
    W32DEV_LayoutChanged();
}

// Does nothing before the first frame, after the surfaces were lost or while minimised.
void BACKEND_Redraw() {
    W32DEV_Redraw();
}

// The overlays are drawn only into the window's bitmap, so the copy handed out here has none of
// them.
bool BACKEND_ShownFrame(const void** pixels, int* pitch, int* width, int* height) {
    return W32DEV_ShownFrame(pixels, pitch, width, height);
}

bool BACKEND_ScreenshotFolder(std::string* folder, std::string* why) {
    return W32SHOT_Folder(folder, why);
}

bool BACKEND_SavePng(const std::string& folder, std::time_t when, const void* pixels, int pitch,
                     int width, int height, std::string* line) {
    return W32SHOT_Save(folder, when, pixels, pitch, width, height, line);
}

void BACKEND_Say(const std::string& line) {
    W32TELL_Line(true, line + "\n", false);
}

// The clock the device also gives the overlays, so times from both can be compared.
std::int64_t BACKEND_NowNs() {
    return OSPACE_NowNs();
}

void BACKEND_Describe(POLICY_Facts* facts) {
    W32DEV_Sizes(&facts->out_width, &facts->out_height, &facts->frame_width, &facts->frame_height);
    OSWIN_Monitor monitor{};
    int index = -1;
    // With no monitor found the facts are still filled in, with a zero size and the name "?".
    if (!OSWIN_WindowMonitor(&monitor, &index)) {
        monitor = OSWIN_Monitor{{0, 0, 0, 0}, 0, "?"};
    }
    facts->backend = "native Windows";
    facts->display = index;
    facts->display_name = monitor.name;
    facts->display_width = monitor.rect.w;
    facts->display_height = monitor.rect.h;
    facts->refresh_hz = monitor.refresh_hz;
    facts->full_screen = OSWIN_FullScreen();
    facts->clamped = !facts->full_screen && OSWIN_WindowClamped();
    facts->present = "present into a DIB section";
    // The rate is the pacer's own, set when the window is created and on display events, not the
    // one just read from the monitor.
    facts->paced_by =
        std::string(OSPACE_How()) + " at " + std::to_string(OSPACE_RefreshHz()) + " Hz";
}

int BACKEND_DisplayCount() {
    return OSWIN_MonitorCount();
}

void BACKEND_DisplaySize(int index, int* width, int* height) {
    OSWIN_Monitor monitor{};
    // An index with no monitor gives 0 by 0.
    if (!OSWIN_MonitorAt(index, &monitor)) {
        monitor.rect = OS_Rect{0, 0, 0, 0};
    }
    *width = monitor.rect.w;
    *height = monitor.rect.h;
}
