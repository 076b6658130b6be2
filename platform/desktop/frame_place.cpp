// The frame's place in an output and its column map, kept once for every CPU present path.
#include "platform/desktop/frame_place.h"

#include <cstring>
#include <new>

namespace {

constexpr DWORD PITCH_ALIGN = 64;

}  // namespace

bool PLACE_Is(const PLACE_Layout& layout, int frame_width, int frame_height, int out_width,
              int out_height, SCALE_Rect area) {
    // A forgotten layout keeps its frame size, so the zero out_width is what stops it from
    // matching any request, even one for a 0 x 0 output.
    return layout.out_width != 0 && layout.frame_width == frame_width &&
           layout.frame_height == frame_height && layout.out_width == out_width &&
           layout.out_height == out_height && std::memcmp(&layout.area, &area, sizeof area) == 0;
}

bool PLACE_Lay(PLACE_Layout* layout, int frame_width, int frame_height, int out_width,
               int out_height, SCALE_Rect area) {
    // Forgetting first means a failed allocation leaves a layout that PLACE_Is rejects; the sizes
    // are set only once the map is ready.
    PLACE_Forget(layout);
    // At least one column is allocated, so an empty area also gets a map and a null column_of
    // means only that memory ran out.
    const int columns = area.w > 0 ? area.w : 1;
    if (layout->column_room < columns) {
        layout->column_of.reset(new (std::nothrow) int[std::size_t(columns)]);
        // The old map is gone even on failure, so the room drops to 0 and the next call allocates
        // again.
        layout->column_room = layout->column_of != nullptr ? columns : 0;
        if (layout->column_of == nullptr) {
            return false;
        }
    }
    if (area.w > 0) {
        SCALE_MapColumns(frame_width, area.w, layout->column_of.get());
    }
    layout->frame_width = frame_width;
    layout->frame_height = frame_height;
    layout->out_width = out_width;
    layout->out_height = out_height;
    layout->area = area;
    return true;
}

void PLACE_Forget(PLACE_Layout* layout) {
    layout->out_width = 0;
    layout->out_height = 0;
    layout->area = SCALE_Rect{0, 0, 0, 0};
}

bool PLACE_OneToOne(const PLACE_Layout& layout) {
    return layout.area.w == layout.frame_width && layout.area.h == layout.frame_height;
}

SCALE_Rect PLACE_FrameUnder(const PLACE_Layout& layout, SCALE_Rect rect) {
    const SCALE_Rect& a = layout.area;
    const int x0 = rect.x > a.x ? rect.x : a.x;
    const int y0 = rect.y > a.y ? rect.y : a.y;
    const int x1 = rect.x + rect.w < a.x + a.w ? rect.x + rect.w : a.x + a.w;
    const int y1 = rect.y + rect.h < a.y + a.h ? rect.y + rect.h : a.y + a.h;
    if (x0 >= x1 || y0 >= y1) {
        return SCALE_Rect{0, 0, 0, 0};
    }
    // The frame lines the first and last output lines show.
    const int fx0 = SCALE_Source(x0 - a.x, a.w, layout.frame_width);
    // x1 is exclusive and may lie just past the area, so the last column inside is looked up and
    // one added to its frame column.
    const int fx1 = SCALE_Source(x1 - 1 - a.x, a.w, layout.frame_width) + 1;
    const int fy0 = SCALE_Source(y0 - a.y, a.h, layout.frame_height);
    const int fy1 = SCALE_Source(y1 - 1 - a.y, a.h, layout.frame_height) + 1;
    return SCALE_Rect{fx0, fy0, fx1 - fx0, fy1 - fy0};
}

LONG PLACE_SurfacePitch(DWORD row_bytes) {
    // Integer division drops the remainder after adding 63: 100 bytes give 163 / 64 = 2, so 128,
    // while 64 stays 64.
    return static_cast<LONG>((row_bytes + PITCH_ALIGN - 1) / PITCH_ALIGN * PITCH_ALIGN);
}
