// The note (where a screenshot went or why not, the scale F10 chose): one line over the shown
// output for about two seconds, drawn by whichever present path shows frames and never into
// the program's frame.
// Its text comes from the backend's glyphs (BACKEND_RenderText).
#pragma once

#include <cstdint>
#include <string>

#include "platform/desktop/scale.h"

// How long a note stays, from NOTE_Show.
inline constexpr std::int64_t NOTE_SHOWN_NS = 2'000'000'000;

// Shows text (one line, UTF-8) from now_ns (CLOCK_MONOTONIC in nanoseconds), in place of any
// note still shown. Called by the desktop keys (F12, F10).
void NOTE_Show(const std::string& text, std::int64_t now_ns);

// Where the note goes over a frame shown at frame (output pixels) at now_ns: a tenth of the
// frame down from its top (below the program's frame rate), centred, at its own size (its text's
// width, 24 rows high) on frames under 960 rows and in whole multiples from there, as the graph; a
// text too wide for the frame keeps its verdict (up to its first ": ") and its end (the file's
// name, the reason), "..." in place of its middle, or only its end where the frame cannot hold
// both. Empty (w == 0)
// when there is no note by now_ns (none shown, or its time is up) or the frame is too small to hold
// one.
SCALE_Rect NOTE_Rect(SCALE_Rect frame, std::int64_t now_ns);

// Draws the note over pixels (32-bit 0xAARRGGBB words, rows pitch bytes apart) into rect, a
// rectangle NOTE_Rect gave or one of its size elsewhere; nothing outside rect changes. With
// whole false the pixels are taken to hold the note as last drawn, and it is drawn again only
// when its text changed since or one of the count rectangles in overwritten (output pixels)
// covered part of it. Returns the part of the output written (empty when nothing was).
SCALE_Rect NOTE_Draw(void* pixels, int pitch, SCALE_Rect rect, bool whole,
                     const SCALE_Rect* overwritten, int count);
