// The window's class, application id and icon, for task bars, Alt+Tab and the desktop entry.
#include "platform/sdl/sdl_identity.h"

#include <cstdlib>

namespace {

// The package's icon, drawn at build time from the default picture (tools/make_icon), RGB rows.
constexpr unsigned char ICON_RGB[] = {
#include "bandroll_window_icon.inc"
};
constexpr int ICON_SIZE = BANDROLL_WINDOW_ICON_SIZE;
static_assert(sizeof ICON_RGB == static_cast<std::size_t>(ICON_SIZE) * ICON_SIZE * 3);

// Where SDL 2 takes the X11 class and the Wayland application id from.
constexpr const char* CLASS_VARIABLES[] = {"SDL_VIDEO_X11_WMCLASS", "SDL_VIDEO_WAYLAND_WMCLASS"};

}  // namespace

void IDENT_BeforeVideo() {
    for (const char* variable : CLASS_VARIABLES) {
        setenv(variable, IDENT_CLASS, 0);
    }
}

void IDENT_SetIcon(SDL_Window* window) {
    // SDL copies the pixels; the surface only lends them.
    SDL_Surface* icon =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned char*>(ICON_RGB), ICON_SIZE,
                                           ICON_SIZE, 24, ICON_SIZE * 3, SDL_PIXELFORMAT_RGB24);
    if (icon == nullptr) {
        return;
    }
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}
