// The desktop keys the native backend handles before the program sees them, and its step after
// every frame shown (the graph's timing, the --verbose line). The program never sees either.
#pragma once

// Called by the event pump for every key press (vk the platform's virtual-key code, alt
// whether Alt was held, repeat whether it is an auto-repeat) before the program may see it.
// True means the backend handled the key itself (F3, F10, F11, Alt+Enter, F12) and the program
// must not get it; a held key acts once, its auto-repeats are swallowed.
bool W32DESK_HandleKey(unsigned vk, bool alt, bool repeat);

// Called by the backend right after a frame was shown: times it for the graph, and with
// --verbose says the one start-up line on standard error the first time.
void W32DESK_Flipped();
