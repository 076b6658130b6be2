// Where a frame goes in an output: its rectangle there and the column map for it, which frame
// pixels a rectangle of the output shows, and the pitch of the layer's surfaces. Plain memory:
// every present path that scales on the CPU keeps one of these for its output.
#pragma once

#include <memory>

#include "platform/base_types.h"
#include "platform/desktop/scale.h"

// One output's layout. Owned by its path; laid out by PLACE_Lay, read directly.
struct PLACE_Layout {
    int frame_width = 0;
    int frame_height = 0;
    int out_width = 0;  // 0 x 0 until laid out, and after PLACE_Forget
    int out_height = 0;
    SCALE_Rect area{0, 0, 0, 0};  // where the frame shows (OPT_FrameArea's, or a path's rounding)
    // For each column of the area, the frame column it shows (SCALE_MapColumns).
    std::unique_ptr<int[]> column_of;
    int column_room = 0;  // how many columns column_of holds
};

// Whether layout is laid out already for exactly these sizes and area.
bool PLACE_Is(const PLACE_Layout& layout, int frame_width, int frame_height, int out_width,
              int out_height, SCALE_Rect area);

// Lays a frame_width x frame_height frame out at area of an out_width x out_height output (an
// empty area too: nothing of the frame shows then) and maps its columns, in the memory of the
// map before when it has room. False, and the layout forgotten, when no memory can be had.
// Called by a path whenever the output's size or the scale mode changed.
bool PLACE_Lay(PLACE_Layout* layout, int frame_width, int frame_height, int out_width,
               int out_height, SCALE_Rect area);

// Forgets the layout (the output is gone or to be remade); the map's memory is kept.
void PLACE_Forget(PLACE_Layout* layout);

// Whether the frame shows at its own size: each output pixel of the area is a frame pixel.
bool PLACE_OneToOne(const PLACE_Layout& layout);

// The frame pixels that the part of rect (output pixels) inside the area shows: columns
// [x, x + w) of rows [y, y + h) of the frame. Empty when rect misses the area. A path calls it
// to put back what an overlay covered.
SCALE_Rect PLACE_FrameUnder(const PLACE_Layout& layout, SCALE_Rect rect);

// The pitch of a surface whose rows hold row_bytes: rounded up to 64 bytes, as every desktop
// backend answers BACKEND_SurfacePitch.
LONG PLACE_SurfacePitch(DWORD row_bytes);
