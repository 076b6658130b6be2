// The overlays in drawing order: the timing graph, then the note.
#include "platform/desktop/overlay.h"

#include "platform/desktop/graph.h"
#include "platform/desktop/note.h"

namespace {

constexpr int GRAPH = 0;

}  // namespace

SCALE_Rect OVERLAY_Rect(int which, SCALE_Rect frame, std::int64_t now_ns) {
    if (which == GRAPH) {
        return GRAPH_Shown() ? GRAPH_Rect(frame) : SCALE_Rect{0, 0, 0, 0};
    }
    return NOTE_Rect(frame, now_ns);
}

SCALE_Rect OVERLAY_Draw(int which, void* pixels, int pitch, SCALE_Rect rect, std::int64_t period_ns,
                        bool whole, const SCALE_Rect* overwritten, int count) {
    if (which == GRAPH) {
        return GRAPH_Draw(pixels, pitch, rect, period_ns, whole, overwritten, count);
    }
    return NOTE_Draw(pixels, pitch, rect, whole, overwritten, count);
}
