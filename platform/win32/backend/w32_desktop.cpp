// The native backend's desktop keys (F3, F10, F11, Alt+Enter, F12) and its step after each
// flip: graph timing and the --verbose line.
#include "platform/win32/backend/w32_desktop.h"

#include <cstdio>
#include <ctime>
#include <string>

#include "platform/desktop/graph.h"
#include "platform/desktop/note.h"
#include "platform/desktop/options.h"
#include "platform/win32/backend/os_pace.h"
#include "platform/win32/backend/os_window.h"
#include "platform/win32/backend/w32_device.h"
#include "platform/win32/backend/w32_screenshot.h"
#include "platform/win32/backend/w32_tell.h"

namespace {

// The platform's virtual-key codes of the desktop keys.
constexpr unsigned KEY_RETURN = 0x0D;
constexpr unsigned KEY_F3 = 0x72;
constexpr unsigned KEY_F10 = 0x79;
constexpr unsigned KEY_F11 = 0x7A;
constexpr unsigned KEY_F12 = 0x7B;

bool verbose_said = false;

void ToggleFullScreen() {
    const OPT_Options& options = OPT_Current();
    if (!OSWIN_SetFullScreen(!OSWIN_FullScreen(), options.window_width, options.window_height)) {
        TELL_Line(true, "bandroll: switching between full screen and a window failed\n", false);
    }
    W32DEV_LayoutChanged();
    W32DEV_Redraw();
}

void Screenshot() {
    const void* pixels = nullptr;
    int pitch = 0;
    int width = 0;
    int height = 0;
    if (!W32DEV_ShownFrame(&pixels, &pitch, &width, &height)) {
        pixels = nullptr;
    }
    std::string line;
    std::string folder;
    if (W32SHOT_Folder(&folder, &line)) {
        W32SHOT_Save(folder, std::time(nullptr), pixels, pitch, width, height, &line);
    }
    TELL_Line(true, line + "\n", false);
    // Started from a shortcut, the process has no stream: the same line over the picture.
    NOTE_Show(line, OSPACE_NowNs());
    W32DEV_Redraw();
}

void SayStart() {
    verbose_said = true;
    int out_width = 0;
    int out_height = 0;
    int frame_width = 0;
    int frame_height = 0;
    W32DEV_Sizes(&out_width, &out_height, &frame_width, &frame_height);
    const SCALE_Rect frame = OPT_FrameArea(out_width, out_height, frame_width, frame_height);
    OSWIN_Monitor monitor{};
    int index = -1;
    if (!OSWIN_WindowMonitor(&monitor, &index)) {
        monitor = OSWIN_Monitor{{0, 0, 0, 0}, 0, "?"};
    }
    char refresh[32] = "an unreported refresh";
    if (monitor.refresh_hz > 0) {
        std::snprintf(refresh, sizeof refresh, "%d Hz", monitor.refresh_hz);
    }
    double factor = frame_width > 0 ? static_cast<double>(frame.w) / frame_width : 0.0;
    double factor_y = frame_height > 0 ? static_cast<double>(frame.h) / frame_height : 0.0;
    char scale[64];
    if (factor == factor_y) {
        std::snprintf(scale, sizeof scale, "x%.2f", factor);
    } else {
        std::snprintf(scale, sizeof scale, "x%.2f by x%.2f", factor, factor_y);
    }
    char line[512];
    std::snprintf(line, sizeof line,
                  "bandroll: native Windows, display %d (%s) %dx%d at %s, %s %dx%d pixels, scale "
                  "%s %s, present into a DIB section, flips paced by %s at %d Hz\n",
                  index, monitor.name, monitor.rect.w, monitor.rect.h, refresh,
                  OSWIN_FullScreen() ? "full screen" : "window", out_width, out_height,
                  OPT_ScaleName(OPT_ScaleMode()), scale, OSPACE_How(), OSPACE_RefreshHz());
    TELL_Line(true, line, false);
}

}  // namespace

bool W32DESK_HandleKey(unsigned vk, bool alt, bool repeat) {
    bool alt_enter = vk == KEY_RETURN && alt;
    if (vk != KEY_F3 && vk != KEY_F10 && vk != KEY_F11 && vk != KEY_F12 && !alt_enter) {
        return false;
    }
    if (repeat) {
        return true;
    }
    if (vk == KEY_F11 || alt_enter) {
        ToggleFullScreen();
    } else if (vk == KEY_F10) {
        OPT_SetScaleMode(OPT_NextScale(OPT_ScaleMode()));
        W32DEV_LayoutChanged();
        W32DEV_Redraw();
    } else if (vk == KEY_F12) {
        Screenshot();
    } else {
        GRAPH_Toggle();
        W32DEV_Redraw();
    }
    return true;
}

void W32DESK_Flipped() {
    GRAPH_Flipped(OSPACE_NowNs());
    if (OPT_Current().verbose && !verbose_said) {
        SayStart();
    }
}
