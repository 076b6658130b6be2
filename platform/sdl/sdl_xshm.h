// What the X11 shared-memory present asks of Xlib and MIT-SHM directly.
#pragma once

#include <cstdint>
#include <string>

#include <SDL.h>

// Called by the X11 shared-memory path as it opens for window (made by SDL on its x11 driver):
// true when the display is local, offers MIT-SHM, lets this process attach memory, and the
// window's visual is TrueColor (or DirectColor) with 32-bit pixels laid out as our 0x00RRGGBB words
// (depth 24 or 32); the window's background turns black, so that the server paints the bars. False
// with *why otherwise; nothing is left changed then.
bool XSHM_Open(SDL_Window* window, std::string* why);

// Called by the path as it closes: forgets the window. Images stay valid (they belong to the
// display's connection, not to the window) until they are freed.
void XSHM_Close();

// A shared image: width x height pixels, rows pitch bytes apart; handle is this file's.
struct XSHM_Image {
    std::uint8_t* pixels = nullptr;
    int pitch = 0;
    int width = 0;
    int height = 0;
    void* handle = nullptr;
};

// Makes a shared image on the display last opened (its visual and depth), attached to the
// server. False (and *image left empty) when the display was never opened or the memory
// cannot be had or attached. The caller frees it with XSHM_Free.
bool XSHM_Make(int width, int height, XSHM_Image* image);

// Detaches and frees an image made by XSHM_Make; an empty one is left alone. Empty after.
void XSHM_Free(XSHM_Image* image);

// Puts the w x h pixels at (x, y) of image into the open window at (to_x, to_y). The server
// reads them later: the caller must not write into them before XSHM_Sync.
void XSHM_Put(const XSHM_Image& image, int x, int y, int w, int h, int to_x, int to_y);

// Returns once the server has done everything asked so far (read every image put).
void XSHM_Sync();

// Has the server paint the open window's background (black) over the w x h pixels at (x, y).
void XSHM_ClearArea(int x, int y, int w, int h);
