// The Wayland shared-memory present: the buffers laid out for the window's size and scale, the
// rows that changed written and damaged, the overlays over them.
#include "platform/wayland/wayland_present.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "platform/desktop/changed_rows.h"
#include "platform/desktop/options.h"
#include "platform/desktop/overlay.h"
#include "platform/desktop/scale.h"
#include "platform/posix/posix_clocks.h"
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

// Rows [top, bottom); empty when top >= bottom.
struct Span {
    int top;
    int bottom;
};

constexpr Span NO_ROWS{0, 0};

Span Union(Span a, Span b) {
    if (a.top >= a.bottom) {
        return b;
    }
    if (b.top >= b.bottom) {
        return a;
    }
    return Span{a.top < b.top ? a.top : b.top, a.bottom > b.bottom ? a.bottom : b.bottom};
}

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
// The layout the buffers were made for: the window in pixels, its scale, the frame's area.
bool laid_out = false;
int window_width = 0;
int window_height = 0;
int window_scale = 1;
unsigned window_state = 0;
SCALE_Rect area{0, 0, 0, 0};
std::unique_ptr<int[]> column_of;
// Where each overlay was drawn into the buffers, in buffer pixels; empty where it was not.
SCALE_Rect overlay_drawn[OVERLAY_COUNT] = {};
bool failure_said = false;

void ForgetOverlays() {
    for (SCALE_Rect& drawn : overlay_drawn) {
        drawn = SCALE_Rect{0, 0, 0, 0};
    }
}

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
    if (laid_out && pixels_wide == window_width && pixels_high == window_height &&
        scale == window_scale && state == window_state &&
        std::memcmp(&wanted, &area, sizeof area) == 0) {
        return true;
    }
    // A new state (full screen or not) at the same size still takes a commit of the window's
    // surface, which only laying the buffers out afresh makes.
    if (laid_out && state != window_state) {
        WLBUF_Reset();
    }
    laid_out = false;
    fresh = true;
    ForgetOverlays();
    if (wanted.w <= 0 || wanted.h <= 0) {
        SayFailure("the window is too small");
        return false;
    }
    if (wanted.w != frame_width) {
        column_of.reset(new (std::nothrow) int[std::size_t(wanted.w)]);
        if (column_of == nullptr) {
            SayFailure("no memory for the column map");
            return false;
        }
        SCALE_MapColumns(frame_width, wanted.w, column_of.get());
    }
    std::string why;
    if (!WLBUF_Configure(pixels_wide, pixels_high, scale,
                         WLBUF_Rect{wanted.x, wanted.y, wanted.w, wanted.h}, 0, &why)) {
        SayFailure(why);
        return false;
    }
    window_width = pixels_wide;
    window_height = pixels_high;
    window_scale = scale;
    window_state = state;
    area = wanted;
    laid_out = true;
    return true;
}

void AddRun(void* context, int /*x0*/, int /*x1*/, int y0, int y1) {
    Span* changed = static_cast<Span*>(context);
    *changed = Union(*changed, Span{y0, y1});
}

// The frame's rows that differ from previous (the frame last committed), all of them without
// one.
Span ChangedRows(const std::uint8_t* pixels, int pitch, const std::uint8_t* previous) {
    Span changed = NO_ROWS;
    ROWS_FindChanged(ROWS_Frame{pixels, pitch, frame_width, frame_height},
                     reinterpret_cast<const std::uint32_t*>(previous), pitch, previous == nullptr,
                     AddRun, &changed);
    return changed;
}

// The destination rows that show frame rows span.
Span DestRows(Span span) {
    if (span.top >= span.bottom) {
        return NO_ROWS;
    }
    return Span{SCALE_FirstShowing(span.top, frame_height, area.h),
                SCALE_FirstShowing(span.bottom, frame_height, area.h)};
}

// Writes the frame into the buffer's rows dest (destination rows), scaled where it is.
void WriteRows(const WLBUF_Target& target, const std::uint8_t* pixels, int pitch, Span dest) {
    if (dest.top >= dest.bottom) {
        return;
    }
    // The frame rows the first and last destination rows show.
    const int y0 = SCALE_Source(dest.top, area.h, frame_height);
    const int y1 = SCALE_Source(dest.bottom - 1, area.h, frame_height) + 1;
    const SCALE_Source32 source{reinterpret_cast<const std::uint32_t*>(pixels), pitch, frame_width,
                                frame_height};
    const SCALE_Target32 into{reinterpret_cast<std::uint8_t*>(target.pixels), target.pitch,
                              SCALE_Rect{0, 0, area.w, area.h}, column_of.get()};
    SCALE_Rows(source, into, 0, frame_width, y0, y1);
}

// Where overlay which goes in the buffer at now (buffer pixels), empty when it is not shown.
SCALE_Rect OverlayRect(int which, std::int64_t now) {
    SCALE_Rect rect = OVERLAY_Rect(which, area, now);
    if (rect.w <= 0 || rect.h <= 0) {
        return SCALE_Rect{0, 0, 0, 0};
    }
    rect.x -= area.x;
    rect.y -= area.y;
    if (rect.x < 0 || rect.y < 0 || rect.x + rect.w > area.w || rect.y + rect.h > area.h) {
        return SCALE_Rect{0, 0, 0, 0};
    }
    return rect;
}

Span RowsOf(const SCALE_Rect& rect) {
    return rect.w > 0 && rect.h > 0 ? Span{rect.y, rect.y + rect.h} : NO_ROWS;
}

// Writes a frame into the free buffer and commits it. previous is the frame committed last
// (the flip chain's front buffer), null when unknown; a redraw (previous == pixels) commits
// nothing unless something is to be shown anew. Only the rows that differ from the frame
// committed last are damaged: the rows the buffer is behind by are written, not damaged.
WLPRES_Result Draw(const void* pixels, int pitch, const void* previous, bool* taken,
                   int buffer_timeout_ms) {
    WLBUF_Target target;
    switch (WLBUF_Begin(&target, buffer_timeout_ms)) {
        case WLBUF_READY:
            break;
        case WLBUF_TIMEOUT:
            // This frame is never committed: the next one cannot be compared with it.
            compare_next = false;
            return WLPRES_Result::SKIPPED;
        case WLBUF_LOST:
            return WLPRES_Result::LOST;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(pixels);
    const bool redraw = previous == pixels;
    const Span changed =
        redraw && compare_next
            ? NO_ROWS
            : DestRows(
                  ChangedRows(bytes, pitch,
                              compare_next ? static_cast<const std::uint8_t*>(previous) : nullptr));
    // What an overlay covered in this buffer or the ones before it (which are behind by its
    // rows: every commit damages them) is written from the frame again.
    const std::int64_t now = PXCLOCKS_NowNs();
    SCALE_Rect overlays[OVERLAY_COUNT];
    Span forced = NO_ROWS;
    for (int i = 0; i < OVERLAY_COUNT; ++i) {
        overlays[i] = OverlayRect(i, now);
        if (std::memcmp(&overlays[i], &overlay_drawn[i], sizeof overlays[i]) != 0) {
            forced = Union(forced, RowsOf(overlay_drawn[i]));
        }
    }
    WriteRows(target, bytes, pitch,
              Union(Union(changed, Span{target.stale_top, target.stale_bottom}), forced));
    *taken = true;
    Span damage = Union(changed, forced);
    for (int i = 0; i < OVERLAY_COUNT; ++i) {
        if (overlays[i].w > 0) {
            OVERLAY_Draw(i, target.pixels, target.pitch, overlays[i], pacing.period_ns(), true,
                         nullptr, 0);
            damage = Union(damage, RowsOf(overlays[i]));
        }
        overlay_drawn[i] = overlays[i];
    }
    if (redraw && damage.top >= damage.bottom && !fresh) {
        return WLPRES_Result::SHOWN;
    }
    if (WLBUF_Commit(damage.top, damage.bottom) == WLBUF_LOST) {
        return WLPRES_Result::LOST;
    }
    compare_next = true;
    fresh = false;
    return WLPRES_Result::SHOWN;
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
    laid_out = false;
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
    laid_out = false;
    ForgetOverlays();
}

WLPRES_Result WLPRES_Present(const WLPRES_Window& window, const void* pixels, int pitch,
                             const void* previous, bool* taken) {
    if (!open || !prepared || !Layout(window)) {
        return WLPRES_Result::FAILED;
    }
    // The compositor's clock paces the frames; a surface it does not show gets none, and the
    // frame then goes on after the timeout.
    if (WLBUF_WaitFrame(FRAME_TIMEOUT_MS) == WLBUF_LOST) {
        return WLPRES_Result::LOST;
    }
    return Draw(pixels, pitch, previous == pixels ? nullptr : previous, taken, BUFFER_TIMEOUT_MS);
}

WLPRES_Result WLPRES_Redraw(const WLPRES_Window& window, const void* shown, int shown_pitch) {
    if (!open || !prepared || shown == nullptr || !Layout(window)) {
        return WLPRES_Result::SHOWN;
    }
    bool taken = false;
    return Draw(shown, shown_pitch, shown, &taken, REDRAW_BUFFER_TIMEOUT_MS);
}

void WLPRES_Close() {
    if (open) {
        WLBUF_Close();
    }
    open = false;
    laid_out = false;
    ForgetOverlays();
}

void WLPRES_Size(int* width, int* height) {
    *width = laid_out ? window_width : 0;
    *height = laid_out ? window_height : 0;
}
