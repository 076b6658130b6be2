// What changed in an output at one present: a bounded list of rectangles to send, and spans of
// rows. Plain memory, shared by every CPU present path.
#pragma once

#include "platform/desktop/scale.h"

// The rectangles one present keeps apart; more are merged into the last one.
inline constexpr int AREAS_MAX = 16;

struct AREAS_List {
    SCALE_Rect rect[AREAS_MAX];
    int count = 0;
};

// Adds rect to list; an empty one adds nothing, and past AREAS_MAX the last grows to cover it.
void AREAS_Add(AREAS_List* list, SCALE_Rect rect);

// The smallest rectangle holding both a and b (an empty one adds nothing).
SCALE_Rect AREAS_Bounds(SCALE_Rect a, SCALE_Rect b);

// Rows [top, bottom); empty when top >= bottom.
struct AREAS_Span {
    int top = 0;
    int bottom = 0;
};

inline bool AREAS_Empty(AREAS_Span span) {
    return span.top >= span.bottom;
}

// The smallest span holding both a and b (an empty one adds nothing; two give {0, 0}). Inline:
// the Wayland buffers' book, which links nothing else of the desktop's, keeps its spans too.
inline AREAS_Span AREAS_Union(AREAS_Span a, AREAS_Span b) {
    if (AREAS_Empty(a)) {
        return AREAS_Empty(b) ? AREAS_Span{} : b;
    }
    if (AREAS_Empty(b)) {
        return a;
    }
    return {a.top < b.top ? a.top : b.top, a.bottom > b.bottom ? a.bottom : b.bottom};
}
