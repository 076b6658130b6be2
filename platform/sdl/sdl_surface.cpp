// The window-surface present path: surface, bars, scaled changed rows, the rectangles sent
// and what an overlay that moves leaves behind.
#include "platform/sdl/sdl_surface.h"

#include <cstdint>
#include <cstring>

#include "platform/desktop/changed_areas.h"
#include "platform/desktop/changed_rows.h"
#include "platform/desktop/frame_place.h"
#include "platform/desktop/options.h"
#include "platform/desktop/overlay.h"
#include "platform/desktop/scale.h"
#include "platform/sdl/sdl_pace.h"
#include "platform/sdl/sdl_rect.h"
#include "platform/sdl/sdl_renderer.h"
#include "platform/sdl/sdl_report.h"

namespace {

constexpr std::size_t BYTES_PER_PIXEL = 4;

int frame_width = 0;
int frame_height = 0;
// The surface is SDL's; it is found again whenever SDL made a new one (a size change), and
// the bars and the whole frame are drawn then, and only then.
SDL_Surface* surface = nullptr;
int surface_width = 0;
int surface_height = 0;
void* surface_pixels = nullptr;
// Where the frame goes in the surface, and its column map.
PLACE_Layout place;
bool surface_fresh = false;
// Whether the surface's top byte is alpha (a window of depth 32): 0 in the frame's words, which
// a compositing manager would show as transparent, so what is sent is made opaque first.
bool surface_has_alpha = false;
// The frame being presented, while a present runs.
const std::uint8_t* present_pixels = nullptr;
int present_pitch = 0;
// What this present changed in the surface, sent to the window after it; the same as SDL's
// rectangles for SDL_UpdateWindowSurfaceRects.
AREAS_List changed;
SDL_Rect sent[AREAS_MAX];
int sent_count = 0;
// Where each overlay was drawn into the surface.
OVERLAY_Track overlays_drawn;
bool failure_said = false;

// Forgets the window surface (it went away, or where the frame goes changed): the next
// present or redraw takes the surface again, draws its bars and then the whole frame.
void Forget() {
    surface = nullptr;
    surface_pixels = nullptr;
    surface_width = 0;
    surface_height = 0;
    changed.count = 0;
    sent_count = 0;
    OVERLAY_Forget(&overlays_drawn);
}

enum class Found { SURFACE, NONE, WRONG_FORMAT };

// Takes SDL's window surface, finding it again when SDL made a new one. A new or resized one
// gets its bars and then a whole frame.
Found FindSurface(SDL_Window* window) {
    SDL_Surface* now = SDL_GetWindowSurface(window);
    if (now == nullptr) {
        return Found::NONE;
    }
    if (now == surface && now->w == surface_width && now->h == surface_height &&
        now->pixels == surface_pixels) {
        return Found::SURFACE;
    }
    Forget();
    const Uint32 format = now->format->format;
    if (format != SDL_PIXELFORMAT_RGB888 && format != SDL_PIXELFORMAT_ARGB8888) {
        return Found::WRONG_FORMAT;
    }
    if (!PLACE_Lay(&place, frame_width, frame_height, now->w, now->h,
                   OPT_FrameArea(now->w, now->h, frame_width, frame_height)) ||
        SDL_FillRect(now, nullptr, 0) != 0) {
        return Found::NONE;
    }
    surface = now;
    surface_width = now->w;
    surface_height = now->h;
    surface_pixels = now->pixels;
    surface_fresh = true;
    surface_has_alpha = format == SDL_PIXELFORMAT_ARGB8888;
    return Found::SURFACE;
}

std::uint32_t* SurfaceRow(int y) {
    return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) +
                                            std::ptrdiff_t{y} * surface->pitch);
}

// At 1:1 the surface's area itself is the frame shown last: rows are compared with it and
// copied straight into it, with no copy of their own to keep.
bool OneToOne() {
    return PLACE_OneToOne(place);
}

// Scales frame columns [x0, x1) of rows [y0, y1) of the frame being presented into the area.
SCALE_Rect ScaleRows(int x0, int x1, int y0, int y1) {
    const SCALE_Source32 source{reinterpret_cast<const std::uint32_t*>(present_pixels),
                                present_pitch, frame_width, frame_height};
    const SCALE_Target32 target{static_cast<std::uint8_t*>(surface->pixels), surface->pitch,
                                place.area, place.column_of.get()};
    return SCALE_Rows(source, target, x0, x1, y0, y1);
}

// A run of changed rows, already in the surface's area: marked to be sent.
void MarkTaken(void*, int x0, int x1, int y0, int y1) {
    AREAS_Add(&changed, SCALE_Rect{place.area.x + x0, place.area.y + y0, x1 - x0, y1 - y0});
}

// A run of changed rows of the frame being presented: scaled into the area and marked.
void ScaleFound(void*, int x0, int x1, int y0, int y1) {
    AREAS_Add(&changed, ScaleRows(x0, x1, y0, y1));
}

// Finds the frame's rows that differ from the ones shown and scales each run of them straight
// from the frame into the surface, marking what changed. Scaled, the frame is compared with
// previous, the one the last present showed (the flip chain's front buffer: no copy of our
// own); at 1:1 with the surface itself, and the rows copied into it. With a fresh surface, or
// no previous frame, every row counts as changed.
void TakeChangedRows(const std::uint8_t* pixels, int pitch, const std::uint8_t* previous) {
    // Where the surface's alpha is made opaque its rows no longer equal the frame's.
    const bool direct = OneToOne() && !surface_has_alpha;
    const bool all = surface_fresh || (!direct && (previous == nullptr || previous == pixels));
    present_pixels = pixels;
    present_pitch = pitch;
    const ROWS_Frame frame{pixels, pitch, frame_width, frame_height};
    if (direct) {
        ROWS_TakeChanged(frame, SurfaceRow(place.area.y) + place.area.x, surface->pitch, all,
                         MarkTaken, nullptr);
    } else {
        ROWS_FindChanged(frame, reinterpret_cast<const std::uint32_t*>(previous), pitch, all,
                         ScaleFound, nullptr);
    }
}

// For an overlay that moves or goes: puts back what the frame being presented (or a bar)
// shows under a rectangle of the surface, and has it sent.
void RestoreUnder(const SCALE_Rect& rect) {
    const SDL_Rect from = RECT_ToSdl(rect);
    const SDL_Rect bounds{0, 0, surface_width, surface_height};
    const SDL_Rect area = RECT_ToSdl(place.area);
    SDL_Rect clipped;
    if (surface == nullptr || !SDL_IntersectRect(&from, &bounds, &clipped)) {
        return;
    }
    SDL_FillRect(surface, &clipped, 0);
    SDL_Rect inside;
    if (OneToOne() && SDL_IntersectRect(&clipped, &area, &inside)) {
        for (int y = inside.y; y < inside.y + inside.h; ++y) {
            const std::uint8_t* in = present_pixels + std::ptrdiff_t{y - area.y} * present_pitch;
            std::memcpy(SurfaceRow(y) + inside.x,
                        in + std::ptrdiff_t{inside.x - area.x} * BYTES_PER_PIXEL,
                        std::size_t(inside.w) * BYTES_PER_PIXEL);
        }
    } else if (!OneToOne()) {
        const SCALE_Rect under = PLACE_FrameUnder(place, RECT_FromSdl(clipped));
        if (under.w > 0) {
            ScaleRows(under.x, under.x + under.w, under.y, under.y + under.h);
        }
    }
    AREAS_Add(&changed, RECT_FromSdl(clipped));
}

// The overlay point: runs once per present after the frame's changed rows are in the surface
// and before they are sent. Whatever is drawn must be added to changed; a frame row that
// changes later is scaled over it, and RestoreUnder puts back what it covered. The overlays
// (the timing graph, the note) are drawn here in order; only what the frame's changed rows
// (and the overlays before) covered and what an overlay changed is drawn and sent, so the
// graph costs a column or two per frame.
void DrawOverlays() {
    const std::int64_t now = PACE_NowNs();
    for (int i = 0; i < OVERLAY_COUNT; ++i) {
        const SCALE_Rect rect = OVERLAY_Rect(i, place.area, now);
        SCALE_Rect left;
        const bool whole = OVERLAY_Moved(&overlays_drawn, i, rect, &left);
        if (whole && left.w > 0) {
            RestoreUnder(left);
        }
        if (rect.w > 0) {
            AREAS_Add(&changed, OVERLAY_Draw(i, surface->pixels, surface->pitch, rect,
                                             PACE_PeriodNs(), whole, changed.rect, changed.count));
        }
    }
}

bool Prepare(int width, int height) {
    frame_width = width;
    frame_height = height;
    Forget();
    return width > 0 && height > 0;
}

// The surface failed: said once, not on every frame that fails the same way; the surfaces
// are lost then, and taken afresh.
PATH_Result Lost(const char* what) {
    if (!failure_said) {
        REPORT_Failure(what);
        failure_said = true;
    }
    Forget();
    return PATH_Result::LOST;
}

// Sets the alpha of the pixels in rect opaque, on a surface whose top byte is alpha.
void MakeOpaque(const SDL_Rect& rect) {
    constexpr std::uint32_t OPAQUE = 0xFF000000;
    for (int y = rect.y; y < rect.y + rect.h; ++y) {
        std::uint32_t* row = SurfaceRow(y) + rect.x;
        for (int x = 0; x < rect.w; ++x) {
            row[x] |= OPAQUE;
        }
    }
}

void MakeSentOpaque() {
    if (!surface_has_alpha) {
        return;
    }
    if (surface_fresh) {
        MakeOpaque(SDL_Rect{0, 0, surface_width, surface_height});
        return;
    }
    for (int i = 0; i < sent_count; ++i) {
        MakeOpaque(sent[i]);
    }
}

PATH_Result Present(SDL_Window* window, const void* pixels, int pitch, const void* previous,
                    bool* taken) {
    switch (FindSurface(window)) {
        case Found::SURFACE:
            break;
        case Found::NONE:
            return Lost("SDL_GetWindowSurface failed");
        case Found::WRONG_FORMAT:
            // Not 32-bit xRGB (a display of another depth): SDL's renderer converts instead.
            return PATH_Result::FALL_BACK;
    }
    changed.count = 0;
    TakeChangedRows(static_cast<const std::uint8_t*>(pixels), pitch,
                    static_cast<const std::uint8_t*>(previous));
    *taken = true;
    DrawOverlays();
    MakeSentOpaque();
    PACE_Wait();
    int result = 0;
    if (surface_fresh) {
        sent[0] = SDL_Rect{0, 0, surface_width, surface_height};
        sent_count = 1;
        result = SDL_UpdateWindowSurface(window);
    } else {
        for (int i = 0; i < changed.count; ++i) {
            sent[i] = RECT_ToSdl(changed.rect[i]);
        }
        sent_count = changed.count;
    }
    if (!surface_fresh && sent_count > 0) {
        result = SDL_UpdateWindowSurfaceRects(window, sent, sent_count);
    }
    surface_fresh = false;
    // SDL answers so when it made the surface invalid (a size change under way).
    return result == 0 ? PATH_Result::SHOWN : Lost("SDL_UpdateWindowSurfaceRects failed");
}

void Redraw(SDL_Window* window, const void* shown_frame, int shown_pitch) {
    if (FindSurface(window) != Found::SURFACE) {
        return;
    }
    if (surface_fresh && shown_frame != nullptr) {
        TakeChangedRows(static_cast<const std::uint8_t*>(shown_frame), shown_pitch, nullptr);
        MakeSentOpaque();
        surface_fresh = false;
    }
    SDL_UpdateWindowSurface(window);
}

void ForgetFor(PATH_Why why) {
    if (why == PATH_Why::LAYOUT) {
        Forget();
    }
}

PATH_Output Describe() {
    return PATH_Output{"window surface", false, surface_width, surface_height};
}

constexpr PATH_Row ROW = {
    [](SDL_Window*) { return true; },
    Prepare,
    nullptr,
    Present,
    Redraw,
    ForgetFor,
    Forget,
    Describe,
    REND_Row,
};

}  // namespace

const PATH_Row* SURF_Row() {
    return &ROW;
}

int SURF_SentRects(const SDL_Rect** rects) {
    *rects = sent;
    return sent_count;
}
