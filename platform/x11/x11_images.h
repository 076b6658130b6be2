// Shared images on an X display (Xlib and MIT-SHM): made, put into a window, waited for.
#pragma once

#include <cstdint>
#include <string>

// Xlib's display as Xlib itself declares it: this header brings none of Xlib's macros.
typedef struct _XDisplay Display;

// Called by the X11 shared-memory path as it opens for window (an X window id on display):
// true when the display is local, offers MIT-SHM, and the window's visual is TrueColor (or
// DirectColor) with 32-bit pixels laid out as our 0x00RRGGBB words (depth 24 or 32); the
// window's background turns black, so that the server paints the bars (opaque black at depth
// 32, whose alpha the puts then leave as the background painted it). False with *why
// otherwise; nothing is left changed then. The server is handed the images' memory by
// descriptor where it has MIT-SHM 1.2; else by segment id once a known pattern put through one
// reads back as ours; where neither holds (the server in another IPC namespace, whose ids name
// other clients' memory or none) the images are not shared at all, nor are SDL's own
// (X11IMG_SegmentsSeenBy): X11IMG_Sharing tells. From the first
// call on, X errors of MIT-SHM requests never end the process: X11IMG_Sync reports them.
bool X11IMG_Open(Display* display, unsigned long window, std::string* why);

// How the images of the display last opened reach the server: "descriptor", "segment id" or
// "none" (each put sends its pixels through the connection). A static string.
const char* X11IMG_Sharing();

// Whether the images of the display last opened are shared with the server at all (by
// descriptor or segment id); false when each put sends its pixels. For the path's name.
bool X11IMG_Shared();

// Called before each attach by segment id that a library asks for (x11_shm_attach), SDL and
// Mesa sharing their images so unchecked: whether display is local and its server sees our
// System V segments as ours (a known pattern put through one reads back as ours; true while
// that check's own attach is made). Checked once per display, and again by each X11IMG_Open; X
// errors of the check never end the process.
bool X11IMG_SegmentsSeenBy(Display* display);

// For tests: from the next X11IMG_Open on, shares by segment id even where the server takes
// descriptors, as a server without MIT-SHM 1.2 makes it.
void X11IMG_AvoidDescriptors(bool avoid);

// Called by the path as it closes: forgets the window. Images stay valid (they belong to the
// display's connection, not to the window) until they are freed.
void X11IMG_Close();

// A shared image: width x height pixels, rows pitch bytes apart; handle is this file's.
struct X11IMG_Image {
    std::uint8_t* pixels = nullptr;
    int pitch = 0;
    int width = 0;
    int height = 0;
    void* handle = nullptr;
};

// Makes a shared image on the display last opened (its visual and depth), attached to the
// server. False (and *image left empty) when the display was never opened or the memory
// cannot be had or attached. The caller frees it with X11IMG_Free.
bool X11IMG_Make(int width, int height, X11IMG_Image* image);

// Detaches and frees an image made by X11IMG_Make; an empty one is left alone. Empty after.
void X11IMG_Free(X11IMG_Image* image);

// Puts the w x h pixels at (x, y) of image into the open window at (to_x, to_y). The server
// reads them later: the caller must not write into them before X11IMG_Sync.
void X11IMG_Put(const X11IMG_Image& image, int x, int y, int w, int h, int to_x, int to_y);

// Returns once the server has done everything asked so far (read every image put): true when
// every MIT-SHM request since the last call went through, false when the server refused one
// (an X error, which would otherwise have ended the process): the images are not to be
// trusted then, and the caller leaves them.
bool X11IMG_Sync();

// Has the server paint the open window's background (black) over the w x h pixels at (x, y).
void X11IMG_ClearArea(int x, int y, int w, int h);
