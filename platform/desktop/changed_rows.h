// Finding what changed between frames: the rows of a new frame that differ from a copy of the
// one shown, taken into the copy run by run, so that a present path scales and sends only them.
#pragma once

#include <cstddef>
#include <cstdint>

// The new frame: 32-bit pixels, rows pitch bytes apart.
struct ROWS_Frame {
    const std::uint8_t* pixels;
    std::ptrdiff_t pitch;
    int width;
    int height;
};

// A run of consecutive changed rows [y0, y1) and the columns [x0, x1) that changed in any of
// them; called for each run once its rows are in the copy.
using ROWS_Run = void (*)(void* context, int x0, int x1, int y0, int y1);

// Compares each row of frame with the same row of copy (words, rows copy_pitch bytes apart,
// frame.width x frame.height, the caller's) and copies the changed part of the rows that
// differ into it; with all true every row counts as changed and is copied whole. run is
// called in order from the top for each run of changed rows. Called by a present path before
// it scales the runs from the copy (or shows the copy itself, which may be its output).
void ROWS_TakeChanged(const ROWS_Frame& frame, std::uint32_t* copy, std::ptrdiff_t copy_pitch,
                      bool all, ROWS_Run run, void* context);

// The same runs without copying: frame compared with shown (a frame kept elsewhere, rows
// shown_pitch bytes apart, left as it is; unread and may be null when all is true). Called by a
// present path that scales the runs from frame and keeps no copy of its own.
void ROWS_FindChanged(const ROWS_Frame& frame, const std::uint32_t* shown,
                      std::ptrdiff_t shown_pitch, bool all, ROWS_Run run, void* context);

// The rows [*top, *bottom) from the first row of frame that differs from shown (rows
// shown_pitch bytes apart, left as it is) to the last: the one span a present path that damages
// a single span of rows needs. Rows between the two are not compared, nor columns searched.
// Both 0 when no row differs.
void ROWS_ChangedSpan(const ROWS_Frame& frame, const std::uint32_t* shown,
                      std::ptrdiff_t shown_pitch, int* top, int* bottom);
