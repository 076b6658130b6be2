// What the SDL2 backend asks of Wayland directly, beside SDL: whether a compositor with a seat
// and shared memory is there, and whether it went away.
#pragma once

#include <string>

#include <SDL.h>

// Called by the video start before it lets SDL's Wayland driver start: connects to the
// compositor SDL would use and makes sure it offers a seat and wl_shm (SDL 2.26 crashes
// without either). False, with a line's worth in why, when the compositor is absent, fails or
// lacks one of them.
bool WAYLAND_Usable(std::string* why);

// Called by the event pump when SDL reports a quit: true when it came because the window's
// Wayland connection broke (SDL 2.26 says so only as a quit). False on other drivers.
bool WAYLAND_Lost(SDL_Window* window);

// Called by the backend for each window it made: on Wayland, from now on the compositor
// closing the connection ends the process at once with the line WAYLAND_EndOnLost says,
// wherever the program is waiting (inside SDL's calls too). Once per process; nothing on
// other drivers.
void WAYLAND_Watch(SDL_Window* window);

// Called by the event pump once WAYLAND_Lost said so: the compositor went away. Says so on
// standard error and ends the process at once, as on X11, where Xlib leaves no choice.
[[noreturn]] void WAYLAND_EndOnLost();
