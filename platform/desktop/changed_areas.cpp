// The changed areas of an output: rectangles merged past a bound, and row spans.
#include "platform/desktop/changed_areas.h"

#include <algorithm>

namespace {

bool Empty(const SCALE_Rect& rect) {
    return rect.w <= 0 || rect.h <= 0;
}

}  // namespace

SCALE_Rect AREAS_Bounds(SCALE_Rect a, SCALE_Rect b) {
    if (Empty(a)) {
        return b;
    }
    if (Empty(b)) {
        return a;
    }
    const int x0 = std::min(a.x, b.x);
    const int y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.w, b.x + b.w);
    const int y1 = std::max(a.y + a.h, b.y + b.h);
    return SCALE_Rect{x0, y0, x1 - x0, y1 - y0};
}

void AREAS_Add(AREAS_List* list, SCALE_Rect rect) {
    if (Empty(rect)) {
        return;
    }
    if (list->count < AREAS_MAX) {
        list->rect[list->count++] = rect;
        return;
    }
    SCALE_Rect& last = list->rect[AREAS_MAX - 1];
    // With 16 entries held, count stays put and slot 15 turns into a bounding box: {0, 0, 10, 10}
    // joined with {20, 5, 10, 10} gives {0, 0, 30, 15}. It may take in unchanged pixels and
    // overlap earlier entries, so entries aren't disjoint.
    last = AREAS_Bounds(last, rect);
}
