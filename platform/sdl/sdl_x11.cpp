// What the SDL2 backend asks of X11 directly: handing the keyboard back to the pointer, and
// whether the server renders OpenGL directly at all. Kept apart because Xlib's macros (None, Bool,
// Status, ...) would leak into the other files.
#include <SDL.h>
#include <SDL_syswm.h>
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
