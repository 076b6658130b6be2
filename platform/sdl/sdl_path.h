// A present path's row of functions: what the device calls on the path it chose, the same
// calls for every way a frame reaches the screen. A path is one file that fills one row
// (SURF_Row, REND_Row, WLP_Row, XSP_Row); the chooser (sdl_choose.h) picks one per window.
#pragma once

#include <cstddef>

#include <SDL.h>

#include "platform/base_types.h"

// What a present came to.
enum class PATH_Result {
    SHOWN,      // shown, or nothing lost (the frame is then the one shown): DD_OK
    FAILED,     // said on standard error by the path: DDERR_GENERIC
    LOST,       // the path's surface went away (said once): the surfaces are lost, Restore
                // makes them again
    FALL_BACK,  // this path cannot show this window's frames after all (said once, or
                // silently): the row's fallback takes over and shows the frame
};

// Why the device tells a path to forget what it holds of the window's contents.
enum class PATH_Why {
    LAYOUT,   // where the frame goes changed (the scale mode): bars and whole frame again
    EXPOSED,  // the server painted over the window: the next frame goes whole
    HIDDEN,   // the window was hidden: its surface's contents are gone
};

// What the path shows, for the --verbose line.
struct PATH_Output {
    const char* name;  // "window surface", the renderer's name, "wl_shm", "xshm"
    bool vsync;        // whether vsync (or the compositor) paces the flips
    int width;         // the output's size in pixels, 0 x 0 before it is laid out
    int height;
};

// The row. The device calls, for one window: open, then prepare at each frame size, then
// chain_memory (when the flip chain is built, which is always after open: a path hands out
// memory only once it is open on the window), then present and redraw, forget as told, and
// close before it leaves the path or the window goes. Every function is set but chain_memory
// and fallback, which may be null.
struct PATH_Row {
    // Opens the path on window (made as CHOOSE_WindowFlags asked, still hidden). False, the
    // reason said or not, leaves nothing open.
    bool (*open)(SDL_Window* window);
    // Takes width x height frames from now on (both positive); never allocates per frame.
    // False when the path cannot hold them.
    bool (*prepare)(int width, int height);
    // The zero-copy hook of BACKEND_ChainMemory: the flip chain's two buffers, rows rows of
    // stride bytes, as memory the display reads where the program draws (the frame is then
    // recognised in present by its address). False: the shared code allocates them. The
    // memory outlives close, as the chain outlives the path. Null: never.
    bool (*chain_memory)(std::size_t stride, DWORD rows, BYTE* buffers[2]);
    // Shows a frame (words 0x00RRGGBB, rows pitch bytes apart, the prepared size), paced.
    // previous is the frame the last SHOWN present was given, left as it was (the chain's
    // front buffer, same pitch), or null. *taken turns true once the path holds the frame
    // (it can show it again).
    PATH_Result (*present)(SDL_Window* window, const void* pixels, int pitch, const void* previous,
                           bool* taken);
    // Shows shown (the frame the last flip showed, or null) again, unpaced.
    void (*redraw)(SDL_Window* window, const void* shown, int shown_pitch);
    void (*forget)(PATH_Why why);
    void (*close)();
    PATH_Output (*describe)();
    // The row that takes over when present answers FALL_BACK; null: none.
    const PATH_Row* (*fallback)();
};
