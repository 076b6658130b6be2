// What the SDL2 backend asks of X11 directly: handing the keyboard back to the pointer, and
// telling a lost display and a window destroyed by another client from other X errors,
// whether a window manager runs and whether it has the window full screen. Kept apart
// because Xlib's macros (None, Bool, Status, ...) would leak into the other files.
#include "platform/sdl/sdl_x11.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "platform/sdl/sdl_native.h"
#include "platform/sdl/sdl_report.h"

namespace {

struct Watched {
    SDL_Window* window;  // null once the layer destroyed it; its id stays known
    Window id;
    bool gone;      // destroyed by someone else
    bool reported;  // handed to the event pump once
};

// Every X window the backend made, for the whole run: errors about one may arrive after it
// is destroyed.
std::vector<Watched> watched;
bool handlers_installed = false;
XErrorHandler next_error_handler = nullptr;
// The first window error since the queue was last drained, held until the events already
// queued show whether one of ours was destroyed (SDL asks about its window, and draws into
// it, before it hears that it is gone).
bool error_held = false;
XErrorEvent held_error;
Display* held_display = nullptr;
// Written before the connection can be lost: the handler must not ask the dead connection.
char lost_line[256] = "Display lost: the connection to the X server was closed\n";

Watched* FindId(Window id) {
    for (Watched& entry : watched) {
        if (entry.id == id) {
            return &entry;
        }
    }
    return nullptr;
}

bool AnyGone() {
    for (const Watched& entry : watched) {
        if (entry.gone) {
            return true;
        }
    }
    return false;
}

// Xlib calls this when the connection broke (server killed, client killed) and ends the
// process itself if it returns. Ending here at once is the only clean way out: exit() would
// run handlers that talk to the dead connection and spin (SDL_Quit did, at 100% of a core),
// and nothing the program holds on X11 needs putting back.
int OnDisplayLost(Display* /*display*/) {
    REPORT_EndAtOnce(lost_line);
}

// A window error (BadWindow, BadDrawable) may come from a window someone destroyed under us:
// the frames drawn before the program hears of it, its own clean-up after. Held, not fatal,
// until the queued events show it (DestroyNotify); every other error goes on to the handler
// that was there before.
int OnError(Display* display, XErrorEvent* error) {
    if (error->error_code != BadWindow && error->error_code != BadDrawable) {
        return next_error_handler != nullptr ? next_error_handler(display, error) : 0;
    }
    if (!AnyGone() && !error_held) {
        error_held = true;
        held_error = *error;
        held_display = display;
    }
    return 0;
}

// Whether the window manager's state for window (its _NET_WM_STATE) holds the atom state.
bool HasState(Display* display, Window window, Atom state) {
    Atom net_wm_state = XInternAtom(display, "_NET_WM_STATE", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(display, window, net_wm_state, 0, 64, False, XA_ATOM, &type, &format,
                           &count, &left, &data) == Success &&
        data != nullptr && format == 32) {
        const auto* atoms = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count && !found; ++i) {
            found = atoms[i] == state;
        }
    }
    if (data != nullptr) {
        XFree(data);
    }
    return found;
}

}  // namespace

void X11_FocusToPointer(SDL_Window* window) {
    NATIVE_X11 info;
    if (!NATIVE_X11Of(window, &info)) {
        return;
    }
    Display* display = info.display;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    if (focus == info.window) {
        XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
        XFlush(display);
    }
}

void X11_GiveBackKeyboard(SDL_Window* window) {
    if (X11_WithoutWindowManager(window)) {
        X11_FocusToPointer(window);
    }
}

void X11_Watch(SDL_Window* window) {
    NATIVE_X11 info;
    if (!NATIVE_X11Of(window, &info)) {
        return;
    }
    if (!handlers_installed) {
        handlers_installed = true;
        std::snprintf(lost_line, sizeof lost_line,
                      "Display lost: the connection to the X server %s was closed\n",
                      DisplayString(info.display));
        XSetIOErrorHandler(OnDisplayLost);
        next_error_handler = XSetErrorHandler(OnError);
        // DestroyNotify reaches the program only as a system event.
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    }
    for (Watched& entry : watched) {
        if (entry.window == window) {
            // A GL renderer makes SDL remake the window: the old id stays known.
            entry.window = nullptr;
        }
    }
    if (FindId(info.window) == nullptr) {
        watched.push_back({window, info.window, false, false});
    } else {
        FindId(info.window)->window = window;
    }
}

void X11_Forget(SDL_Window* window) {
    for (Watched& entry : watched) {
        if (entry.window == window) {
            entry.window = nullptr;
        }
    }
}

void X11_Event(const SDL_SysWMmsg* message) {
    if (message == nullptr || message->subsystem != SDL_SYSWM_X11 ||
        message->msg.x11.event.type != DestroyNotify) {
        return;
    }
    Watched* entry = FindId(message->msg.x11.event.xdestroywindow.window);
    if (entry == nullptr) {
        return;
    }
    // SDL remakes a window of its own accord (a renderer that needs another visual, as on a
    // 16-bit display): the SDL window then lives on under a new id, and was closed by nobody.
    NATIVE_X11 info;
    if (entry->window != nullptr && NATIVE_X11Of(entry->window, &info) &&
        info.window != entry->id) {
        SDL_Window* window = entry->window;
        entry->window = nullptr;
        X11_Watch(window);
        return;
    }
    entry->gone = true;
}

SDL_Window* X11_TakeGone() {
    for (Watched& entry : watched) {
        if (entry.gone && !entry.reported && entry.window != nullptr) {
            entry.reported = true;
            return entry.window;
        }
    }
    return nullptr;
}

void X11_Settle() {
    if (!error_held) {
        return;
    }
    error_held = false;
    // Not ours after all: handled as it would have been at once.
    if (!AnyGone() && next_error_handler != nullptr) {
        next_error_handler(held_display, &held_error);
    }
}

// An EWMH window manager names its check window on the root; without one nobody acts on a
// full-screen request, and SDL, asking once the window is mapped, waits 100 ms for the window
// to move and resize before it gives up.
bool X11_WithoutWindowManager(SDL_Window* window) {
    NATIVE_X11 info;
    if (!NATIVE_X11Of(window, &info)) {
        return false;
    }
    Display* display = info.display;
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == 0) {
        return true;
    }
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                    XA_WINDOW, &type, &format, &count, &left, &data);
    if (data != nullptr) {
        XFree(data);
    }
    return status != Success || count == 0;
}

bool X11_AskFullScreen(SDL_Window* window) {
    NATIVE_X11 info;
    if (!NATIVE_X11Of(window, &info) || X11_WithoutWindowManager(window)) {
        return true;
    }
    Display* display = info.display;
    Atom full_screen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    if (HasState(display, info.window, full_screen)) {
        return true;
    }
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, info.window, &attributes) == 0 ||
        attributes.map_state == IsUnmapped) {
        return false;
    }
    // A mapped window's state is the window manager's: it is asked through the root window.
    constexpr long STATE_ADD = 1;
    constexpr long FROM_APPLICATION = 1;
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = info.window;
    request.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    request.xclient.format = 32;
    request.xclient.data.l[0] = STATE_ADD;
    request.xclient.data.l[1] = static_cast<long>(full_screen);
    request.xclient.data.l[3] = FROM_APPLICATION;
    XSendEvent(display, RootWindowOfScreen(attributes.screen), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XFlush(display);
    return false;
}

bool X11_BoxColours(SDL_Window* window, SDL_MessageBoxColorScheme* scheme) {
    // SDL's own colours for its box on X11: background, text, button border, button
    // background, selected button.
    constexpr SDL_MessageBoxColor SDL_COLOURS[SDL_MESSAGEBOX_COLOR_MAX] = {
        {56, 54, 53}, {209, 207, 205}, {140, 135, 129}, {105, 102, 99}, {205, 202, 53}};
    constexpr int CHANNEL = 257;  // 8 bits to X's 16
    NATIVE_X11 x11;
    if (!NATIVE_X11Of(window, &x11)) {
        return false;
    }
    Display* display = x11.display;
    const int screen = DefaultScreen(display);
    const Visual* visual = DefaultVisual(display, screen);
    if (visual->c_class == TrueColor || visual->c_class == DirectColor) {
        return false;
    }
    for (int i = 0; i < SDL_MESSAGEBOX_COLOR_MAX; ++i) {
        XColor cell{};
        cell.red = static_cast<unsigned short>(SDL_COLOURS[i].r * CHANNEL);
        cell.green = static_cast<unsigned short>(SDL_COLOURS[i].g * CHANNEL);
        cell.blue = static_cast<unsigned short>(SDL_COLOURS[i].b * CHANNEL);
        if (XAllocColor(display, DefaultColormap(display, screen), &cell) == 0) {
            return false;
        }
        scheme->colors[i] = SDL_MessageBoxColor{static_cast<Uint8>(cell.pixel >> 16),
                                                static_cast<Uint8>(cell.pixel >> 8),
                                                static_cast<Uint8>(cell.pixel)};
    }
    return true;
}
