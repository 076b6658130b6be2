// The native handles under an SDL window: SDL's window-manager information, asked in one place.
#include "platform/sdl/sdl_native.h"

#include <SDL_syswm.h>

namespace {

// Fetches SDL's window-manager record for a window and copies out its X11 or Wayland handles, only
// when the window runs on the driver asked for. SDL reads the version field before filling the
// record, so SDL_VERSION has to come first.
bool InfoOf(SDL_Window* window, SDL_SYSWM_TYPE subsystem, SDL_SysWMinfo* info) {
    SDL_VERSION(&info->version);
    return window != nullptr && SDL_GetWindowWMInfo(window, info) && info->subsystem == subsystem;
}

}  // namespace

bool NATIVE_X11Of(SDL_Window* window, NATIVE_X11* x11) {
    SDL_SysWMinfo info;
    if (!InfoOf(window, SDL_SYSWM_X11, &info)) {
        return false;
    }
    *x11 = NATIVE_X11{info.info.x11.display, info.info.x11.window};
    return true;
}

bool NATIVE_WaylandOf(SDL_Window* window, NATIVE_Wayland* wayland) {
    SDL_SysWMinfo info;
    if (!InfoOf(window, SDL_SYSWM_WAYLAND, &info)) {
        return false;
    }
    *wayland = NATIVE_Wayland{info.info.wl.display, info.info.wl.surface};
    return true;
}
