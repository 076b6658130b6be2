// What the SDL2 backend asks of X11 directly, beside SDL: the keyboard handed to the pointer,
// a lost connection and windows destroyed by other clients, whether a window manager runs and
// whether it has the window full screen.
// Every call does nothing (or answers false) on any other driver.
#pragma once

#include <SDL.h>
#include <SDL_syswm.h>

// Called by the message box before a box shows: on X11 without a window manager nobody moves
// the keyboard to a new window, and SDL gave it to ours explicitly when the window was shown.
// When the window has the keyboard, handing it back to the pointer lets the user point at
// the box and answer it; a window manager focuses the box itself anyway.
void X11_FocusToPointer(SDL_Window* window);

// Called by the backend just before it destroys a window of its own (every end of a run the
// program asks for comes through here): without a window manager SDL gave the window the
// keyboard with nothing to fall back on, so with the window gone no window would get a key
// (the user's terminal included) until some client moved the focus; the keyboard is handed
// back to the pointer, as a fresh display has it. Under a window manager the focus stays the
// manager's.
void X11_GiveBackKeyboard(SDL_Window* window);

// Called by the backend for each window it made or shows: from now on a lost connection ends
// the process with a line on standard error, and the window errors that follow the window
// being destroyed by another client no longer end it.
void X11_Watch(SDL_Window* window);

// Called by the backend just before it destroys a watched window itself.
void X11_Forget(SDL_Window* window);

// Called by the event pump with each SDL_SYSWMEVENT: notes a watched window destroyed.
void X11_Event(const SDL_SysWMmsg* message);

// Called by the event pump at the end of each pump, once the queued events are seen: a window
// error that turned out to be about none of the watched windows is handled as X11 would
// (which ends the process with X11's report).
void X11_Settle();

// Called by the event pump: a watched window that someone else destroyed, once each; null
// when there is none. The window stays the window table's to destroy.
SDL_Window* X11_TakeGone();

// Called by the device for the program's window: true when it is on an X server with no
// window manager (none announces itself on the root window), where full screen means no more
// than a window over the whole display.
bool X11_WithoutWindowManager(SDL_Window* window);

// Called by the event pump for the program's full-screen window once it is shown again (after
// a minimise): true when the window manager says window is full screen (its _NET_WM_STATE
// holds _NET_WM_STATE_FULLSCREEN), and where nobody is to be asked (another driver, no window
// manager). Otherwise false, having asked the window manager for full screen once more when
// the window is mapped (a request for what it already has changes nothing), so that a request
// it dropped under a storm of minimise and restore is made good: call again a little later.
bool X11_AskFullScreen(SDL_Window* window);

// Called by the message box before SDL's own box shows for window: on an X screen whose
// pixels index a colour table (8 bits), SDL takes the colours it draws its box in for pixel
// values as they stand (red, green and blue packed), which there name other colours. True with
// *scheme filled with SDL's own colours, each given as the pixel value of a colour cell
// allocated for it, so that the box shows in them; false (nothing to do) elsewhere.
bool X11_BoxColours(SDL_Window* window, SDL_MessageBoxColorScheme* scheme);
