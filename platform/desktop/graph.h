// The frame-timing graph (F3): flip intervals recorded, summed up and drawn as a small panel over
// the shown output by whichever present path shows frames. Its text comes from the backend's
// glyphs (BACKEND_RenderText).
#pragma once

#include <cstdint>

#include "platform/desktop/scale.h"

// Shows or hides the graph (F3). Hiding forgets what it recorded: shown again it starts afresh.
void GRAPH_Toggle();
bool GRAPH_Shown();

// Called by the backend right after every frame it shows, with CLOCK_MONOTONIC in
// nanoseconds; records the interval since the last one only while the graph is shown.
void GRAPH_Flipped(std::int64_t now_ns);

// Where the graph goes over a frame shown at frame (output pixels): near its bottom-left
// corner, at its own size (248 x 92) on frames under 960 rows and in whole multiples from
// there (SCALE_OverlayUnit), so that it keeps its share of the frame. Empty (w == 0) when the frame
// is too small to hold it.
SCALE_Rect GRAPH_Rect(SCALE_Rect frame);

// Draws the graph over pixels (32-bit 0xAARRGGBB words, rows pitch bytes apart) into rect, a
// rectangle GRAPH_Rect gave or one of its size elsewhere; nothing outside rect changes.
// The last 120 flip intervals are bars against period_ns, the refresh period (its line is
// drawn), sweeping left to right as a trace does: a grey cursor column stands where the next
// bar goes, the newest bar on its left, the oldest on its right. Those over 1.5 periods, a
// missed deadline, are red and ticked at the top. The text gives their median and 99th
// percentile, renewed every 30 flips, worded shorter where the backend's font is too wide for
// the whole wording. With whole false the pixels are taken to hold the graph as last drawn except
// where the count rectangles in overwritten (output pixels) covered them, and only what
// changed is drawn; whole draws all of it. Returns the part of the output written (empty
// when nothing was), for the caller to send. Called by a present path after it put the frame
// in the output and before it shows the output.
SCALE_Rect GRAPH_Draw(void* pixels, int pitch, SCALE_Rect rect, std::int64_t period_ns, bool whole,
                      const SCALE_Rect* overwritten, int count);

// The recorded intervals summed up, as the text shows them: for tests and --verbose.
struct GRAPH_Stats {
    int count;         // intervals recorded, at most 120
    double median_ms;  // 0 when there are none
    double p99_ms;     // nearest rank
    int missed;        // intervals over 1.5 periods
};
GRAPH_Stats GRAPH_Summary(std::int64_t period_ns);
