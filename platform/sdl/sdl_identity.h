// How desktops know the window: its title, its class (X11) and application id (Wayland), all
// "bandroll" as the desktop entry's StartupWMClass says, and its icon, drawn from the default
// picture.
#pragma once

#include <SDL.h>

// The class and application id the window carries.
inline constexpr const char* IDENT_CLASS = "bandroll";

// The title in its title bar and task bar entries. The program names its window too, but
// its window is a borderless popup whose title nobody was meant to see; the decorated window
// and the task bar entry are this backend's, and say what the user started.
inline constexpr const char* IDENT_TITLE = "bandroll";

// Called by video start-up before SDL's video starts, which is when SDL takes the names:
// the class and application id are bandroll whatever the program's file is called, unless the
// user named others in SDL's own variables (SDL_VIDEO_X11_WMCLASS, SDL_VIDEO_WAYLAND_WMCLASS).
void IDENT_BeforeVideo();

// Gives window the icon, embedded at build time from the default picture (never read from the
// current directory, whose image.raw may be anyone's). Called by the backend once a window is
// made and again once shown, as making a renderer may remake it.
void IDENT_SetIcon(SDL_Window* window);
