// The overlays in drawing order: the timing graph, then the note.
#include "platform/desktop/overlay.h"

#include <cstring>

#include "platform/desktop/graph.h"
#include "platform/desktop/note.h"

namespace {

// Gives callers one set of calls for both overlays, passing overlay 0 to the graph and any other
// number to the note. Where each was last drawn is kept in the caller's OVERLAY_Track, not here.
constexpr int GRAPH = 0;

}  // namespace

SCALE_Rect OVERLAY_Rect(int which, SCALE_Rect frame, std::int64_t now_ns) {
    if (which == GRAPH) {
        return GRAPH_Shown() ? GRAPH_Rect(frame) : SCALE_Rect{0, 0, 0, 0};
    }
    return NOTE_Rect(frame, now_ns);
}

// Only the graph uses period_ns.
SCALE_Rect OVERLAY_Draw(int which, void* pixels, int pitch, SCALE_Rect rect, std::int64_t period_ns,
                        bool whole, const SCALE_Rect* overwritten, int count) {
    if (which == GRAPH) {
        return GRAPH_Draw(pixels, pitch, rect, period_ns, whole, overwritten, count);
    }
    return NOTE_Draw(pixels, pitch, rect, whole, overwritten, count);
}

// After this, any overlay with a non-empty rectangle counts as moved, from an empty place.
void OVERLAY_Forget(OVERLAY_Track* track) {
    for (SCALE_Rect& drawn : track->drawn) {
        drawn = SCALE_Rect{0, 0, 0, 0};
    }
}

// Records rect as the new place when it differs. *left gets the old place only when the result is
// true.
bool OVERLAY_Moved(OVERLAY_Track* track, int which, SCALE_Rect rect, SCALE_Rect* left) {
    SCALE_Rect& drawn = track->drawn[which];
    if (std::memcmp(&drawn, &rect, sizeof rect) == 0) {
        return false;
    }
    *left = drawn;
    drawn = rect;
    return true;
}

SCALE_Rect OVERLAY_RectInside(int which, SCALE_Rect frame, std::int64_t now_ns) {
    const SCALE_Rect rect = OVERLAY_Rect(which, frame, now_ns);
    // An overlay reaching past the frame is dropped whole, not clipped.
    if (rect.w <= 0 || rect.h <= 0 || rect.x < frame.x || rect.y < frame.y ||
        rect.x + rect.w > frame.x + frame.w || rect.y + rect.h > frame.y + frame.h) {
        return SCALE_Rect{0, 0, 0, 0};
    }
    return rect;
}
