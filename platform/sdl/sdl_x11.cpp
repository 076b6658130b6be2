// What the SDL2 backend asks of X11 directly: handing the keyboard back to the pointer, and
// whether the server renders OpenGL directly at all. Kept apart because Xlib's macros (None, Bool,
// Status, ...) would leak into the other files.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "platform/sdl/sdl_backend.h"

void BACKEND_SdlFocusToPointer(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) ||
        info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    Display* display = info.info.x11.display;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    if (focus == info.info.x11.window) {
        XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
        XFlush(display);
    }
}

// Direct rendering comes through DRI3 or DRI2; a server with neither (Xvfb, Xvnc, an X server
// over the network) leaves OpenGL to Mesa's CPU rasteriser in the client.
bool BACKEND_SdlX11DrawsGlInSoftware(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) ||
        info.subsystem != SDL_SYSWM_X11) {
        return false;
    }
    int opcode = 0;
    int event = 0;
    int error = 0;
    Display* display = info.info.x11.display;
    return !XQueryExtension(display, "DRI3", &opcode, &event, &error) &&
           !XQueryExtension(display, "DRI2", &opcode, &event, &error);
}

// EWMH lets a client ask for full screen in the property before the window is first mapped;
// the window manager (if any) then maps it so. Asked through SDL once the window is mapped,
// SDL waits up to 100 ms for the window to move and resize, which a window already at the
// screen's size never does.
bool BACKEND_SdlX11FullScreenAtMap(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) ||
        info.subsystem != SDL_SYSWM_X11) {
        return false;
    }
    Display* display = info.info.x11.display;
    Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    Atom full_screen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    XChangeProperty(display, info.info.x11.window, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&full_screen), 1);
    XFlush(display);
    return true;
}
