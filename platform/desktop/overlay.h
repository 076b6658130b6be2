// The overlays every present path draws over the shown output, never into the program's frame:
// the timing graph (F3) and the note (F12). A path draws them all, in order, through these.
#pragma once

#include <cstdint>

#include "platform/desktop/scale.h"

// How many there are; they are numbered from 0, drawn in that order (later ones on top).
inline constexpr int OVERLAY_COUNT = 2;

// Where overlay which goes over a frame shown at frame (output pixels) at now_ns
// (CLOCK_MONOTONIC in nanoseconds); empty (w == 0) when it is not shown then. A path that finds
// it moved or gone puts back what it covered and draws it whole where it now is.
SCALE_Rect OVERLAY_Rect(int which, SCALE_Rect frame, std::int64_t now_ns);

// Draws overlay which into rect (one OVERLAY_Rect gave, or one of its size elsewhere) over
// pixels (32-bit 0xAARRGGBB words, rows pitch bytes apart); nothing outside rect changes.
// period_ns is the refresh period. whole, overwritten and count as GRAPH_Draw takes them: with
// whole false only what changed since it was last drawn there, and what the count rectangles
// covered, is drawn. Returns the part of the output written, for the caller to send.
SCALE_Rect OVERLAY_Draw(int which, void* pixels, int pitch, SCALE_Rect rect, std::int64_t period_ns,
                        bool whole, const SCALE_Rect* overwritten, int count);

// Where each overlay was last drawn into one output, empty where it was not: kept by a path
// whose output holds its pixels from one present to the next.
struct OVERLAY_Track {
    SCALE_Rect drawn[OVERLAY_COUNT] = {};
};

// Forgets where they were drawn (the output was made afresh).
void OVERLAY_Forget(OVERLAY_Track* track);

// Overlay which goes at rect now (empty: not shown). True when that is not where it was drawn
// (it is new, moved or gone): *left is then where it was drawn (empty when nowhere), which the
// path puts back from the frame before it draws the overlay whole. The track holds rect after.
bool OVERLAY_Moved(OVERLAY_Track* track, int which, SCALE_Rect rect, SCALE_Rect* left);

// OVERLAY_Rect, empty also when the overlay would not lie wholly inside frame: for a path that
// composes it over its own copy of what it covers.
SCALE_Rect OVERLAY_RectInside(int which, SCALE_Rect frame, std::int64_t now_ns);
