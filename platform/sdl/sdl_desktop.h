// The desktop keys the SDL2 backend handles before the program sees them, and its step after
// every flip shown (the graph's timing, the --verbose line). The program never sees either.
#pragma once

#include <SDL.h>

// Called by the event pump for every key press before the program may see it. True means the
// backend handled the key itself (F3, F10, F11, Alt+Enter, F12) and the program must not get
// it; a held key acts once, its auto-repeats are swallowed. What a key asks is done by
// DESK_ApplyKeys, folded: the keys of one pump make at most one window-mode change (the last
// state wins), one screenshot and one redraw.
bool DESK_HandleKey(const SDL_KeyboardEvent& key);

// Called by the event pump once the events queued have been handled: does what their desktop
// keys asked. With quitting set (a quit request was among them) a window-mode change is
// dropped: it would only delay the end, by about 0.1 s a change where no window manager acts.
void DESK_ApplyKeys(bool quitting);

// Called by the backend right after a frame was shown: times it for the graph, and with
// --verbose says the one start-up line (video driver, renderer, display and mode, window size
// in pixels, scale mode and factor, how flips are paced) on standard error the first time.
void DESK_Flipped();
