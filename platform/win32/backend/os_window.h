// The native window and its messages, seen from the layer's side: plain C++ types only, so that
// files including the layer's headers can use it. Implemented on the platform's SDK.
#pragma once

#include <cstdint>
#include <string>

// A rectangle in pixels (x, y, w, h), as the layer's own rectangles are laid out.
struct OS_Rect {
    int x;
    int y;
    int w;
    int h;
};

// What the native window reported, in the order it happened; drained with OSWIN_NextEvent.
enum class OSWIN_EventKind {
    ACTIVATE,  // the program became active (active true) or another one did
    KEY,       // a key went down: vk, lparam as the platform gave them, alt, repeat
    CLOSE,     // the user asked the window to close (Alt+F4, the close box)
    CURSOR,    // the pointer moved over the client area: the program decides what it shows
    PAINT,     // part of the window needs drawing again
    SIZE,      // the client area changed size
    DISPLAY,   // the display's mode changed (size, refresh); a full-screen window covers it again
    DROP,      // files were dropped on the window: OSWIN_DroppedFile names the first
};
struct OSWIN_Event {
    OSWIN_EventKind kind;
    bool active;
    unsigned vk;
    std::int64_t lparam;
    bool alt;
    bool repeat;
};

// Called once at process start, before anything asks about monitors or windows: the process
// takes the monitors' real pixels (it is DPI aware), so that sizes read and windows made agree.
void OSWIN_Start();

// The monitors: how many there are, and the one at index as a rectangle of the desktop with its
// refresh rate in hertz (0 where the platform does not say) and its device name. Index -1 is
// the monitor holding the pointer, else the primary one. False for an index past the last.
int OSWIN_MonitorCount();
struct OSWIN_Monitor {
    OS_Rect rect;
    int refresh_hz;
    char name[32];
};
bool OSWIN_MonitorAt(int index, OSWIN_Monitor* monitor);

// Makes the one native window, hidden, with title: borderless over the monitor's rectangle for
// full screen, else a decorated resizable window whose client area is width x height, made
// smaller where its frame would not fit in that monitor's work area (without the task bar),
// centred there. The window's pixels are black until something is sent. False when the platform
// refused (a second window is refused too).
bool OSWIN_Create(const char* title, bool full_screen, int width, int height,
                  const OS_Rect& monitor);
bool OSWIN_Exists();
void OSWIN_Show(bool visible);
// Brings the window to the front and gives it the keyboard.
void OSWIN_Focus();
void OSWIN_Destroy();

// Switches between full screen (borderless over the monitor it is on) and the window it was,
// or width x height fitted and centred as OSWIN_Create does the first time. False when the
// platform refused.
bool OSWIN_SetFullScreen(bool full_screen, int width, int height);
bool OSWIN_FullScreen();
// Whether the last window placed from a size (at creation, or the first switch out of full
// screen) was made smaller than asked to fit the work area.
bool OSWIN_WindowClamped();

// The client area's size in pixels; 0 x 0 while minimised or before the window exists.
void OSWIN_ClientSize(int* width, int* height);

// The monitor the window is mostly on (as OSWIN_MonitorAt), and its index in the count.
bool OSWIN_WindowMonitor(OSWIN_Monitor* monitor, int* index);

// Whether the pointer shows over the window, and whether the screen saver and the monitor's
// power-down may happen; the window answers the platform's requests accordingly.
void OSWIN_ShowCursor(bool visible);
void OSWIN_AllowScreenSaver(bool allowed);
void OSWIN_AllowMonitorPower(bool allowed);

// Handles the platform's waiting messages, turning what the window is told into events. With
// wait true and no event held it sleeps (never spins) until a message comes and is handled.
void OSWIN_Pump(bool wait);
// Takes the oldest event held; false when none is.
bool OSWIN_NextEvent(OSWIN_Event* event);

// The first file (UTF-8) of the last drop on the window, for a DROP event.
const std::string& OSWIN_DroppedFile();

// The window's native handle for the platform's own drawing calls, null before it exists. Used
// by the files on the platform's side only.
void* OSWIN_NativeHandle();
