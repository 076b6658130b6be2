// The Wayland shared-memory present: the buffers laid out for the window's size and scale, the
// rows that changed written and damaged, the overlays over them.
#include "platform/wayland/wayland_present.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "platform/desktop/changed_areas.h"
#include "platform/desktop/changed_rows.h"
#include "platform/desktop/frame_place.h"
#include "platform/desktop/options.h"
#include "platform/desktop/overlay.h"
#include "platform/desktop/scale.h"
#include "platform/posix/clocks.h"
#include "platform/wayland/wayland_buffers.h"

namespace {

// The compositor's first answer, at start-up.
constexpr int OPEN_TIMEOUT_MS = 2000;
// A surface the compositor does not show (hidden, covered) gets no frame callbacks: frames then
// go on at this period at most, and events are read meanwhile.
constexpr int FRAME_TIMEOUT_MS = 100;
constexpr int BUFFER_TIMEOUT_MS = 100;
// A redraw answers a key or damage at once: it waits this long at most for a free buffer.
constexpr int REDRAW_BUFFER_TIMEOUT_MS = 20;
// How long the program's next buffer may stay in the compositor's hands after a commit (it lets
// go of it as it takes the new one) before the program is given a copy to draw on instead.
constexpr int CHAIN_FREE_TIMEOUT_MS = 8;

using Span = AREAS_Span;

constexpr Span NO_ROWS{0, 0};

bool open = false;
WLPRES_Pacing pacing{};
int frame_width = 0;
int frame_height = 0;
bool prepared = false;
// Whether the frame committed last is the one the device passes as previous: not after a
// frame was skipped.
bool compare_next = false;
// Whether the buffers were laid out afresh and nothing was committed since.
bool fresh = true;
// The layout the buffers were made for: the window in pixels and the frame's area in it, its
// scale and state.
PLACE_Layout place;
int window_scale = 1;
unsigned window_state = 0;
// Where each overlay was drawn into the buffers, in buffer pixels.
OVERLAY_Track overlays_drawn;
bool failure_said = false;
// Whether the last layout failed for want of memory for the buffers.
bool no_memory = false;

// Rounds the area inward to whole surface pixels of scale: a buffer of scale s shows only
// sizes and corners that are multiples of s.
SCALE_Rect FitScale(SCALE_Rect rect, int scale) {
    const int x = (rect.x + scale - 1) / scale * scale;
    const int y = (rect.y + scale - 1) / scale * scale;
    const int right = (rect.x + rect.w) / scale * scale;
    const int bottom = (rect.y + rect.h) / scale * scale;
    return SCALE_Rect{x, y, right - x, bottom - y};
}

void SayFailure(const std::string& why) {
    if (!failure_said) {
        std::fprintf(stderr, "Wayland shared-memory present failed: %s\n", why.c_str());
        failure_said = true;
    }
}

// Lays the buffers out for the window's size and scale and the scale mode, when any of them
// changed since. False when they cannot be had.
bool Layout(const WLPRES_Window& window) {
    const int width = window.width;
    const int pixels_wide = window.pixels_wide;
    const int pixels_high = window.pixels_high;
    const int scale = width > 0 && pixels_wide >= width ? pixels_wide / width : 1;
    const SCALE_Rect wanted =
        FitScale(OPT_FrameArea(pixels_wide, pixels_high, frame_width, frame_height), scale);
    const unsigned state = window.state;
    const bool laid_out = place.out_width != 0;
    if (laid_out && scale == window_scale && state == window_state &&
        PLACE_Is(place, frame_width, frame_height, pixels_wide, pixels_high, wanted)) {
        return true;
    }
    // A new state (full screen or not) at the same size still takes a commit of the window's
    // surface, which only laying the buffers out afresh makes.
    if (laid_out && state != window_state) {
        WLBUF_Reset();
    }
    PLACE_Forget(&place);
    fresh = true;
    OVERLAY_Forget(&overlays_drawn);
    if (wanted.w <= 0 || wanted.h <= 0) {
        SayFailure("the window is too small");
        return false;
    }
    if (!PLACE_Lay(&place, frame_width, frame_height, pixels_wide, pixels_high, wanted)) {
        SayFailure("no memory for the column map");
        return false;
    }
    std::string why;
    const WLBUF_Layout layout = WLBUF_Configure(pixels_wide, pixels_high, scale, wanted, 0, &why);
    if (layout != WLBUF_LAID_OUT) {
        no_memory = layout == WLBUF_NO_MEMORY;
        PLACE_Forget(&place);
        SayFailure(why);
        return false;
    }
    window_scale = scale;
    window_state = state;
    return true;
}

// The frame's rows that differ from previous (the frame last committed), all of them without
// one: a single span, as the commit damages one.
Span ChangedRows(const std::uint8_t* pixels, int pitch, const std::uint8_t* previous) {
    if (previous == nullptr) {
        return Span{0, frame_height};
    }
    Span changed = NO_ROWS;
    ROWS_ChangedSpan(ROWS_Frame{pixels, pitch, frame_width, frame_height},
                     reinterpret_cast<const std::uint32_t*>(previous), pitch, &changed.top,
                     &changed.bottom);
    return changed;
}

// The destination rows that show frame rows span.
Span DestRows(Span span) {
    if (span.top >= span.bottom) {
        return NO_ROWS;
    }
    return Span{SCALE_FirstShowing(span.top, frame_height, place.area.h),
                SCALE_FirstShowing(span.bottom, frame_height, place.area.h)};
}

// Writes the frame into the buffer's rows dest (destination rows), scaled where it is.
void WriteRows(const WLBUF_Target& target, const std::uint8_t* pixels, int pitch, Span dest) {
    if (dest.top >= dest.bottom) {
        return;
    }
    const SCALE_Rect& area = place.area;
    // The frame rows the first and last destination rows show.
    const int y0 = SCALE_Source(dest.top, area.h, frame_height);
    const int y1 = SCALE_Source(dest.bottom - 1, area.h, frame_height) + 1;
    const SCALE_Source32 source{reinterpret_cast<const std::uint32_t*>(pixels), pitch, frame_width,
                                frame_height};
    const SCALE_Target32 into{reinterpret_cast<std::uint8_t*>(target.pixels), target.pitch,
                              SCALE_Rect{0, 0, area.w, area.h}, place.column_of.get()};
    SCALE_Rows(source, into, 0, frame_width, y0, y1);
}

// Where overlay which goes in the buffer at now (buffer pixels), empty when it is not shown.
SCALE_Rect OverlayRect(int which, std::int64_t now) {
    SCALE_Rect rect = OVERLAY_RectInside(which, place.area, now);
    if (rect.w > 0) {
        rect.x -= place.area.x;
        rect.y -= place.area.y;
    }
    return rect;
}

Span RowsOf(const SCALE_Rect& rect) {
    return rect.w > 0 && rect.h > 0 ? Span{rect.y, rect.y + rect.h} : NO_ROWS;
}

// The compositor shows none of the frames committed: our surface is made anew and laid out
// again with the next frame. False when the compositor is gone.
bool MakeAnew() {
    if (OPT_Current().verbose) {
        std::fprintf(stderr,
                     "bandroll: wl_shm: no frame shown for %d ms or more while the window is "
                     "shown; its surface made anew\n",
                     WLBUF_UNSEEN_MS);
    }
    PLACE_Forget(&place);
    OVERLAY_Forget(&overlays_drawn);
    return WLBUF_Remake();
}

// After a commit: the frame now shown is the one the next present compares with; a compositor
// that shows none of them gets our surface made anew.
WLPRES_Result Committed(WLBUF_Status committed) {
    if (committed == WLBUF_LOST) {
        return WLPRES_Result::LOST;
    }
    compare_next = true;
    fresh = false;
    if (committed == WLBUF_UNSEEN && !MakeAnew()) {
        return WLPRES_Result::LOST;
    }
    return WLPRES_Result::SHOWN;
}

// The frame's rows to damage: those that differ from the frame committed last (previous, null
// when unknown), none for a redraw of that same frame (previous == pixels).
Span Changed(const void* pixels, int pitch, const void* previous) {
    if (previous == pixels && compare_next) {
        return NO_ROWS;
    }
    return DestRows(
        ChangedRows(static_cast<const std::uint8_t*>(pixels), pitch,
                    compare_next ? static_cast<const std::uint8_t*>(previous) : nullptr));
}

// Shows chain buffer which as it is: no overlay is over it and it fits the buffers 1:1. Where
// an overlay was, its rows are damaged: the frame itself is there now.
WLPRES_Result DrawChain(int which, const void* pixels, const void* previous, Span changed,
                        bool* taken, Span forced) {
    const Span damage = AREAS_Union(changed, forced);
    if (previous == pixels && damage.top >= damage.bottom && !fresh) {
        return WLPRES_Result::SHOWN;
    }
    *taken = true;
    return Committed(WLBUF_CommitChain(which, damage.top, damage.bottom));
}

// Writes a frame into the free buffer of our own and commits it, the overlays over it. Only the
// rows that differ from the frame committed last are damaged: the rows the buffer is behind by
// are written, not damaged.
WLPRES_Result DrawCopy(const void* pixels, int pitch, const void* previous, Span changed,
                       bool* taken, const SCALE_Rect (&overlays)[OVERLAY_COUNT],
                       int buffer_timeout_ms) {
    WLBUF_Target target;
    switch (WLBUF_Begin(&target, buffer_timeout_ms)) {
        case WLBUF_READY:
        case WLBUF_UNSEEN:  // said only by a commit
            break;
        case WLBUF_TIMEOUT:
            // This frame is never committed: the next one cannot be compared with it.
            compare_next = false;
            return WLPRES_Result::SKIPPED;
        case WLBUF_LOST:
            return WLPRES_Result::LOST;
    }
    // What an overlay covered in this buffer or the ones before it (which are behind by its
    // rows: every commit damages them) is written from the frame again.
    Span forced = NO_ROWS;
    for (int i = 0; i < OVERLAY_COUNT; ++i) {
        SCALE_Rect left;
        if (OVERLAY_Moved(&overlays_drawn, i, overlays[i], &left)) {
            forced = AREAS_Union(forced, RowsOf(left));
        }
    }
    const auto* bytes = static_cast<const std::uint8_t*>(pixels);
    WriteRows(
        target, bytes, pitch,
        AREAS_Union(AREAS_Union(changed, Span{target.stale_top, target.stale_bottom}), forced));
    *taken = true;
    Span damage = AREAS_Union(changed, forced);
    for (int i = 0; i < OVERLAY_COUNT; ++i) {
        if (overlays[i].w > 0) {
            OVERLAY_Draw(i, target.pixels, target.pitch, overlays[i], pacing.period_ns(), true,
                         nullptr, 0);
            damage = AREAS_Union(damage, RowsOf(overlays[i]));
        }
    }
    if (previous == pixels && damage.top >= damage.bottom && !fresh) {
        return WLPRES_Result::SHOWN;
    }
    return Committed(WLBUF_Commit(damage.top, damage.bottom));
}

// Shows a frame: the flip chain's own buffer where it fits and no overlay is on, else a copy.
// previous is the frame committed last (the flip chain's front buffer), null when unknown; a
// redraw (previous == pixels) commits nothing unless something is to be shown anew. changed:
// Changed(pixels, pitch, previous), found by the caller. Before it
// returns, the chain's other buffer, which the program draws into next, is out of the
// compositor's hands.
WLPRES_Result Draw(const void* pixels, int pitch, const void* previous, Span changed, bool* taken,
                   int buffer_timeout_ms) {
    const std::int64_t now = CLOCKS_NowNs();
    SCALE_Rect overlays[OVERLAY_COUNT];
    bool overlaid = false;
    for (int i = 0; i < OVERLAY_COUNT; ++i) {
        overlays[i] = OverlayRect(i, now);
        overlaid = overlaid || overlays[i].w > 0;
    }
    const int which = WLBUF_ChainIndex(pixels);
    WLPRES_Result result;
    if (!overlaid && WLBUF_ChainFits(which, pitch)) {
        Span forced = NO_ROWS;
        for (int i = 0; i < OVERLAY_COUNT; ++i) {
            SCALE_Rect left;
            if (OVERLAY_Moved(&overlays_drawn, i, overlays[i], &left)) {
                forced = AREAS_Union(forced, RowsOf(left));
            }
        }
        result = DrawChain(which, pixels, previous, changed, taken, forced);
    } else {
        result = DrawCopy(pixels, pitch, previous, changed, taken, overlays, buffer_timeout_ms);
    }
    if (result != WLPRES_Result::LOST && which >= 0 &&
        WLBUF_FreeChain(1 - which, CHAIN_FREE_TIMEOUT_MS) == WLBUF_LOST) {
        return WLPRES_Result::LOST;
    }
    return result;
}

}  // namespace

bool WLPRES_Open(wl_display* display, wl_surface* surface, WLPRES_Pacing with) {
    WLPRES_Close();
    std::string why;
    if (!WLBUF_Open(display, surface, OPEN_TIMEOUT_MS, &why)) {
        std::fprintf(stderr, "Wayland shared-memory present: %s; a renderer instead\n",
                     why.c_str());
        return false;
    }
    pacing = with;
    open = true;
    PLACE_Forget(&place);
    failure_said = false;
    return true;
}

bool WLPRES_Prepare(int width, int height) {
    frame_width = width;
    frame_height = height;
    prepared = width > 0 && height > 0;
    compare_next = false;
    WLPRES_Forget();
    return prepared;
}

void WLPRES_Forget() {
    if (open) {
        WLBUF_Reset();
    }
    PLACE_Forget(&place);
    OVERLAY_Forget(&overlays_drawn);
}

WLPRES_Result WLPRES_Present(const WLPRES_Window& window, const void* pixels, int pitch,
                             const void* previous, bool* taken) {
    if (!open || !prepared) {
        return WLPRES_Result::FAILED;
    }
    if (!Layout(window)) {
        return no_memory ? WLPRES_Result::NO_MEMORY : WLPRES_Result::FAILED;
    }
    // The rows that changed are found while the program's frame is still in the cache, before
    // the wait lets other work push it out.
    const void* before = previous == pixels ? nullptr : previous;
    const Span changed = Changed(pixels, pitch, before);
    // The compositor's clock paces the frames; a surface it does not show gets none, and the
    // frame then goes on after the timeout.
    if (WLBUF_WaitFrame(FRAME_TIMEOUT_MS) == WLBUF_LOST) {
        return WLPRES_Result::LOST;
    }
    return Draw(pixels, pitch, before, changed, taken, BUFFER_TIMEOUT_MS);
}

WLPRES_Result WLPRES_Redraw(const WLPRES_Window& window, const void* shown, int shown_pitch) {
    if (!open || !prepared || shown == nullptr || !Layout(window)) {
        return WLPRES_Result::SHOWN;
    }
    bool taken = false;
    return Draw(shown, shown_pitch, shown, Changed(shown, shown_pitch, shown), &taken,
                REDRAW_BUFFER_TIMEOUT_MS);
}

void WLPRES_Close() {
    if (open) {
        WLBUF_Close();
    }
    open = false;
    PLACE_Forget(&place);
    OVERLAY_Forget(&overlays_drawn);
}

bool WLPRES_ChainMemory(std::size_t stride, int rows, unsigned char* buffers[2]) {
    return open && prepared && rows == frame_height &&
           WLBUF_ChainMemory(frame_width, rows, stride, buffers);
}

void WLPRES_Size(int* width, int* height) {
    *width = place.out_width;
    *height = place.out_height;
}
