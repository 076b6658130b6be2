// The X11 shared-memory present: the chain's images, layout, changed runs and overlays.
#include "platform/x11/x11_present.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/desktop/changed_areas.h"
#include "platform/desktop/changed_rows.h"
#include "platform/desktop/frame_place.h"
#include "platform/desktop/options.h"
#include "platform/desktop/overlay.h"
#include "platform/desktop/scale.h"
#include "platform/posix/clocks.h"
#include "platform/x11/x11_images.h"

namespace {

constexpr int BYTES_PER_PIXEL = 4;
// The strip scaled rows go through holds this much at most (a frame area smaller than it is
// held whole): the server must read a chunk before the next one is scaled into it, so each
// chunk past the first costs one round trip, and a larger strip only costs memory.
constexpr std::size_t STRIP_BYTES = std::size_t{6} << 20;
bool open = false;
X11PRES_Pacing pacing{};
int frame_width = 0;
int frame_height = 0;
bool prepared = false;
// The flip chain's buffers, made on the display the path opened on.
X11IMG_Image chain[2];
// The layout: the window's size and where the frame goes in it.
PLACE_Layout place;
// Whether the next present or redraw sends every row.
bool send_all = true;
// Scaled rows go through it, chunk by chunk; made when first needed for the layout.
X11IMG_Image strip;
// Each overlay is composed over the frame in an image of its own, never in the frame.
X11IMG_Image overlay_image[OVERLAY_COUNT];
// Where each overlay was put in the window.
OVERLAY_Track overlays_put;
// The frame's rectangles to put at this present.
AREAS_List runs;
bool failure_said = false;

void SayFailure(const char* why) {
    if (!failure_said) {
        std::fprintf(stderr, "X11 shared-memory present failed: %s\n", why);
        failure_said = true;
    }
}

bool Empty(const SCALE_Rect& rect) {
    return rect.w <= 0 || rect.h <= 0;
}

void FreeImages() {
    X11IMG_Free(&strip);
    for (X11IMG_Image& image : overlay_image) {
        X11IMG_Free(&image);
    }
}

// Clears the window around the area to its background: the bars, once per layout.
void ClearBars() {
    const SCALE_Rect& area = place.area;
    const int right = area.x + area.w;
    const int bottom = area.y + area.h;
    const SCALE_Rect bars[] = {
        {0, 0, place.out_width, area.y},
        {0, bottom, place.out_width, place.out_height - bottom},
        {0, area.y, area.x, area.h},
        {right, area.y, place.out_width - right, area.h},
    };
    for (const SCALE_Rect& bar : bars) {
        if (!Empty(bar)) {
            X11IMG_ClearArea(bar.x, bar.y, bar.w, bar.h);
        }
    }
}

enum class Layout { READY, NO_ROOM, FAILED };

// Lays the frame out for the window's size and the scale mode when either changed since.
// NO_ROOM: the window has no room for it now (a size change under way); nothing is shown.
Layout LayOut(int width, int height) {
    const SCALE_Rect wanted = OPT_FrameArea(width, height, frame_width, frame_height);
    if (PLACE_Is(place, frame_width, frame_height, width, height, wanted)) {
        return Layout::READY;
    }
    PLACE_Forget(&place);
    send_all = true;
    OVERLAY_Forget(&overlays_put);
    X11IMG_Free(&strip);
    if (Empty(wanted)) {
        return Layout::NO_ROOM;
    }
    if (!PLACE_Lay(&place, frame_width, frame_height, width, height, wanted)) {
        SayFailure("no memory for the column map");
        return Layout::FAILED;
    }
    ClearBars();
    return Layout::READY;
}

// The strip for the layout: area-wide, as many rows as STRIP_BYTES holds (the whole area when
// it fits), and never fewer than one frame row shows on.
bool MakeStrip() {
    if (strip.handle != nullptr) {
        return true;
    }
    const SCALE_Rect& area = place.area;
    const std::size_t row_bytes = std::size_t(area.w) * BYTES_PER_PIXEL;
    const int per_frame_row = (area.h + frame_height - 1) / frame_height + 1;
    int rows = static_cast<int>(STRIP_BYTES / row_bytes);
    rows = rows < per_frame_row ? per_frame_row : rows;
    rows = rows > area.h ? area.h : rows;
    if (!X11IMG_Make(area.w, rows, &strip)) {
        SayFailure("no shared memory for the strip");
        return false;
    }
    return true;
}

// The chain's image that holds pixels at pitch, or null (the frame is elsewhere).
const X11IMG_Image* ChainImageOf(const void* pixels, int pitch) {
    for (const X11IMG_Image& image : chain) {
        if (image.handle != nullptr && image.pixels == pixels && image.pitch == pitch) {
            return &image;
        }
    }
    return nullptr;
}

void AddRun(void* /*context*/, int x0, int x1, int y0, int y1) {
    AREAS_Add(&runs, SCALE_Rect{x0, y0, x1 - x0, y1 - y0});
}

// Composes overlay which over what the frame shows under rect into its own image.
bool ComposeOverlay(int which, const SCALE_Rect& rect, const std::uint8_t* pixels, int pitch) {
    X11IMG_Image& image = overlay_image[which];
    if (image.width < rect.w || image.height < rect.h) {
        X11IMG_Free(&image);
        if (!X11IMG_Make(rect.w, rect.h, &image)) {
            SayFailure("no shared memory for an overlay");
            return false;
        }
    }
    const SCALE_Rect& area = place.area;
    for (int y = 0; y < rect.h; ++y) {
        const int fy = SCALE_Source(rect.y + y - area.y, area.h, frame_height);
        const auto* in =
            reinterpret_cast<const std::uint32_t*>(pixels + std::ptrdiff_t{fy} * pitch);
        auto* out =
            reinterpret_cast<std::uint32_t*>(image.pixels + std::ptrdiff_t{y} * image.pitch);
        const int x0 = rect.x - area.x;
        if (area.w == frame_width) {
            std::memcpy(out, in + x0, std::size_t(rect.w) * BYTES_PER_PIXEL);
        } else {
            for (int x = 0; x < rect.w; ++x) {
                out[x] = in[place.column_of[x0 + x]];
            }
        }
    }
    OVERLAY_Draw(which, image.pixels, image.pitch, SCALE_Rect{0, 0, rect.w, rect.h},
                 pacing.period_ns(), true, nullptr, 0);
    return true;
}

// Puts the runs: straight from the frame's own image, or scaled into the strip chunk by chunk,
// each chunk read by the server before the next is scaled into it. paced waits for the
// flip's deadline before the first put.
void PutRuns(const X11IMG_Image* direct, const std::uint8_t* pixels, int pitch, bool paced) {
    bool waited = !paced;
    bool strip_busy = false;
    const SCALE_Source32 source{reinterpret_cast<const std::uint32_t*>(pixels), pitch, frame_width,
                                frame_height};
    const SCALE_Rect& area = place.area;
    for (int i = 0; i < runs.count; ++i) {
        const SCALE_Rect& run = runs.rect[i];
        if (direct != nullptr) {
            if (!waited) {
                pacing.wait();
                waited = true;
            }
            X11IMG_Put(*direct, run.x, run.y, run.w, run.h, area.x + run.x, area.y + run.y);
            continue;
        }
        const int run_bottom = run.y + run.h;
        for (int y = run.y; y < run_bottom;) {
            const int top = SCALE_FirstShowing(y, frame_height, area.h);
            int end = SCALE_Source(top + strip.height, area.h, frame_height);
            end = end > run_bottom ? run_bottom : (end <= y ? y + 1 : end);
            if (strip_busy) {
                X11IMG_Sync();
            }
            const SCALE_Target32 into{strip.pixels, strip.pitch,
                                      SCALE_Rect{0, -top, area.w, area.h}, place.column_of.get()};
            const SCALE_Rect written = SCALE_Rows(source, into, run.x, run.x + run.w, y, end);
            if (!waited) {
                pacing.wait();
                waited = true;
            }
            X11IMG_Put(strip, written.x, written.y, written.w, written.h, area.x + written.x,
                       area.y + top + written.y);
            strip_busy = true;
            y = end;
        }
    }
    if (!waited) {
        pacing.wait();
    }
}

// Shows a frame: its changed runs (every row with all), what overlays that moved or went
// leave behind, then the overlays; returns once the server has read it all.
bool Show(const void* frame, int pitch, const void* previous, bool all, bool paced) {
    const auto* pixels = static_cast<const std::uint8_t*>(frame);
    const X11IMG_Image* direct = PLACE_OneToOne(place) ? ChainImageOf(frame, pitch) : nullptr;
    if (direct == nullptr && !MakeStrip()) {
        return false;
    }
    runs.count = 0;
    ROWS_FindChanged(ROWS_Frame{pixels, pitch, frame_width, frame_height},
                     static_cast<const std::uint32_t*>(previous), pitch,
                     all || previous == nullptr || previous == frame, AddRun, nullptr);
    const std::int64_t now = CLOCKS_NowNs();
    SCALE_Rect overlays[OVERLAY_COUNT];
    for (int i = 0; i < OVERLAY_COUNT; ++i) {
        overlays[i] = OVERLAY_RectInside(i, place.area, now);
        SCALE_Rect left;
        if (OVERLAY_Moved(&overlays_put, i, overlays[i], &left)) {
            AREAS_Add(&runs, PLACE_FrameUnder(place, left));
        }
        // Without its image an overlay would go unseen: the frames go elsewhere, as they do
        // without a strip.
        if (!Empty(overlays[i]) && !ComposeOverlay(i, overlays[i], pixels, pitch)) {
            return false;
        }
    }
    PutRuns(direct, pixels, pitch, paced);
    for (int i = 0; i < OVERLAY_COUNT; ++i) {
        if (!Empty(overlays[i])) {
            X11IMG_Put(overlay_image[i], 0, 0, overlays[i].w, overlays[i].h, overlays[i].x,
                       overlays[i].y);
        }
        overlays_put.drawn[i] = overlays[i];
    }
    // The server must have read every image before the program draws into one again. One it
    // refused (an X error) is not to be trusted, nor the images after it.
    if (!X11IMG_Sync()) {
        SayFailure("the X server refused a shared image");
        return false;
    }
    send_all = false;
    return true;
}

}  // namespace

bool X11PRES_Open(Display* display, unsigned long window, X11PRES_Pacing with) {
    X11PRES_Close();
    std::string why;
    if (!X11IMG_Open(display, window, &why)) {
        return false;
    }
    pacing = with;
    open = true;
    PLACE_Forget(&place);
    send_all = true;
    failure_said = false;
    return true;
}

bool X11PRES_Prepare(int width, int height) {
    frame_width = width;
    frame_height = height;
    prepared = width > 0 && height > 0;
    X11PRES_Forget();
    PLACE_Forget(&place);
    X11IMG_Free(&strip);
    return prepared;
}

void X11PRES_Forget() {
    send_all = true;
    OVERLAY_Forget(&overlays_put);
}

bool X11PRES_ChainMemory(std::size_t stride, int rows, unsigned char* buffers[2]) {
    for (X11IMG_Image& image : chain) {
        X11IMG_Free(&image);
    }
    if (!open || stride % BYTES_PER_PIXEL != 0 || rows <= 0) {
        return false;
    }
    const int width = static_cast<int>(stride / BYTES_PER_PIXEL);
    for (int i = 0; i < 2; ++i) {
        if (!X11IMG_Make(width, rows, &chain[i]) || std::size_t(chain[i].pitch) != stride) {
            for (X11IMG_Image& image : chain) {
                X11IMG_Free(&image);
            }
            return false;
        }
        buffers[i] = chain[i].pixels;
    }
    return true;
}

bool X11PRES_Present(int window_width, int window_height, const void* pixels, int pitch,
                     const void* previous, bool* taken) {
    if (!open || !prepared) {
        return false;
    }
    switch (LayOut(window_width, window_height)) {
        case Layout::READY:
            break;
        case Layout::NO_ROOM:
            pacing.wait();
            return true;
        case Layout::FAILED:
            return false;
    }
    const bool shown = Show(pixels, pitch, previous, send_all, true);
    *taken = shown;
    return shown;
}

void X11PRES_Redraw(int window_width, int window_height, const void* shown, int shown_pitch) {
    if (!open || !prepared || shown == nullptr ||
        LayOut(window_width, window_height) != Layout::READY) {
        return;
    }
    Show(shown, shown_pitch, nullptr, true, false);
}

void X11PRES_Close() {
    if (open) {
        FreeImages();
        X11IMG_Close();
    }
    open = false;
    PLACE_Forget(&place);
    OVERLAY_Forget(&overlays_put);
}

void X11PRES_Size(int* width, int* height) {
    *width = place.out_width;
    *height = place.out_height;
}
