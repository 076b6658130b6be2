// The native backend's display device: the frame's changed rows scaled (the shared scaler) into
// the window's bitmap, the overlays (timing graph, note) over them, only what changed sent, paced.
#include "platform/win32/backend/w32_device.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/backend.h"
#include "platform/desktop/changed_rows.h"
#include "platform/desktop/options.h"
#include "platform/desktop/overlay.h"
#include "platform/desktop/scale.h"
#include "platform/surfaces.h"
#include "platform/win32/backend/os_dib.h"
#include "platform/win32/backend/os_pace.h"

namespace {

constexpr DWORD BYTES_PER_PIXEL = 4;
constexpr DWORD PITCH_ALIGN = 64;
// The rectangles one present sends at most; more changed runs are merged into the last one.
constexpr int MAX_SENT = 16;

struct DeviceData {
    int frame_width = 0;
    int frame_height = 0;
    // The frame last shown, the device's own copy: rows are compared with it so that only
    // those that changed are scaled and sent, and a redraw or screenshot reads it.
    std::unique_ptr<std::uint32_t[]> shown;
    bool has_frame = false;
    bool lost = false;
    // The bitmap's size, where the frame goes in it, and the frame column each of its columns
    // shows; remade whenever the client area's size or the scale mode changed.
    int out_width = 0;
    int out_height = 0;
    bool layout_changed = true;
    bool fresh = false;
    SCALE_Rect area{0, 0, 0, 0};
    std::vector<int> column_of;
    OS_Rect sent[MAX_SENT];
    int sent_count = 0;
    // Where each overlay was drawn into the bitmap, empty where it was not.
    SCALE_Rect overlay_drawn[OVERLAY_COUNT] = {};
};
DeviceData data;

SCALE_Rect Union(const SCALE_Rect& a, const OS_Rect& b) {
    int x0 = a.x < b.x ? a.x : b.x;
    int y0 = a.y < b.y ? a.y : b.y;
    int x1 = a.x + a.w > b.x + b.w ? a.x + a.w : b.x + b.w;
    int y1 = a.y + a.h > b.y + b.h ? a.y + a.h : b.y + b.h;
    return SCALE_Rect{x0, y0, x1 - x0, y1 - y0};
}

void MarkSent(const SCALE_Rect& rect) {
    if (rect.w <= 0 || rect.h <= 0) {
        return;
    }
    if (data.sent_count < MAX_SENT) {
        data.sent[data.sent_count++] = OS_Rect{rect.x, rect.y, rect.w, rect.h};
        return;
    }
    OS_Rect& last = data.sent[MAX_SENT - 1];
    SCALE_Rect merged = Union(rect, last);
    last = OS_Rect{merged.x, merged.y, merged.w, merged.h};
}

std::uint32_t* ShownRow(int y) {
    return data.shown.get() + std::ptrdiff_t{y} * data.frame_width;
}

// Scales shown columns [x0, x1) of rows [y0, y1) into the frame's area of the bitmap.
SCALE_Rect ScaleShown(int x0, int x1, int y0, int y1) {
    int pitch = 0;
    auto* pixels = static_cast<std::uint8_t*>(OSDIB_Pixels(&pitch));
    const SCALE_Source32 source{data.shown.get(), std::ptrdiff_t{data.frame_width} * 4,
                                data.frame_width, data.frame_height};
    const SCALE_Target32 target{pixels, pitch, data.area, data.column_of.data()};
    return SCALE_Rows(source, target, x0, x1, y0, y1);
}

// The bitmap at the client area's size with the frame's place in it, remade (all black, to be
// drawn and sent whole) when either changed. False while there is nothing to draw into
// (minimised) or the platform refused, which loses the surfaces.
bool EnsureBitmap() {
    int width = 0;
    int height = 0;
    OSWIN_ClientSize(&width, &height);
    if (width <= 0 || height <= 0) {
        return false;
    }
    if (!data.layout_changed && width == data.out_width && height == data.out_height) {
        return true;
    }
    data.out_width = 0;
    data.out_height = 0;
    for (SCALE_Rect& drawn : data.overlay_drawn) {
        drawn = SCALE_Rect{0, 0, 0, 0};
    }
    if (!OSDIB_Prepare(width, height)) {
        data.lost = true;
        PLAT_LoseSurfaces();
        return false;
    }
    data.out_width = width;
    data.out_height = height;
    data.area = OPT_FrameArea(width, height, data.frame_width, data.frame_height);
    data.column_of.resize(static_cast<std::size_t>(data.area.w > 0 ? data.area.w : 1));
    SCALE_MapColumns(data.frame_width, data.area.w, data.column_of.data());
    data.layout_changed = false;
    data.fresh = true;
    return true;
}

void ScaleRun(void* /*context*/, int x0, int x1, int y0, int y1) {
    MarkSent(ScaleShown(x0, x1, y0, y1));
}

// Takes the frame's rows that differ from the ones shown into the copy and scales each run of
// them (only their changed columns) into the bitmap, marking what changed; a fresh bitmap
// takes every row.
void TakeChangedRows(const std::uint8_t* pixels, LONG pitch) {
    const ROWS_Frame frame{pixels, pitch, data.frame_width, data.frame_height};
    ROWS_TakeChanged(frame, data.shown.get(), std::ptrdiff_t{data.frame_width} * BYTES_PER_PIXEL,
                     data.fresh || !data.has_frame, ScaleRun, nullptr);
}

// For an overlay when it goes or moves: black again under rect, the frame scaled back into the
// part of it the frame covers, and all of it sent.
void RestoreUnder(const SCALE_Rect& rect) {
    int pitch = 0;
    auto* pixels = static_cast<std::uint8_t*>(OSDIB_Pixels(&pitch));
    for (int y = rect.y; y < rect.y + rect.h; ++y) {
        std::memset(pixels + std::ptrdiff_t{y} * pitch + std::ptrdiff_t{rect.x} * BYTES_PER_PIXEL,
                    0, std::size_t(rect.w) * BYTES_PER_PIXEL);
    }
    const SCALE_Rect& a = data.area;
    int x0 = rect.x > a.x ? rect.x : a.x;
    int y0 = rect.y > a.y ? rect.y : a.y;
    int x1 = rect.x + rect.w < a.x + a.w ? rect.x + rect.w : a.x + a.w;
    int y1 = rect.y + rect.h < a.y + a.h ? rect.y + rect.h : a.y + a.h;
    if (x0 < x1 && y0 < y1) {
        // The frame lines the first and last output lines show.
        ScaleShown(SCALE_Source(x0 - a.x, a.w, data.frame_width),
                   SCALE_Source(x1 - 1 - a.x, a.w, data.frame_width) + 1,
                   SCALE_Source(y0 - a.y, a.h, data.frame_height),
                   SCALE_Source(y1 - 1 - a.y, a.h, data.frame_height) + 1);
    }
    MarkSent(rect);
}

// The overlays (the timing graph, the note) over the frame, in order: each all of it where it
// is new or moved, else only what the frame's changed rows (and the overlays before) covered and
// what it changed itself. One gone or moved has what it covered put back first.
void DrawOverlays() {
    const std::int64_t now = OSPACE_NowNs();
    for (int i = 0; i < OVERLAY_COUNT; ++i) {
        SCALE_Rect rect = OVERLAY_Rect(i, data.area, now);
        SCALE_Rect& was = data.overlay_drawn[i];
        bool whole = rect.x != was.x || rect.y != was.y || rect.w != was.w || rect.h != was.h;
        if (whole) {
            if (was.w > 0) {
                RestoreUnder(was);
            }
            was = rect;
        }
        if (rect.w <= 0) {
            continue;
        }
        SCALE_Rect changed[MAX_SENT];
        for (int j = 0; j < data.sent_count; ++j) {
            changed[j] = SCALE_Rect{data.sent[j].x, data.sent[j].y, data.sent[j].w, data.sent[j].h};
        }
        int pitch = 0;
        void* pixels = OSDIB_Pixels(&pitch);
        MarkSent(OVERLAY_Draw(i, pixels, pitch, rect, OSPACE_PeriodNs(), whole, changed,
                              data.sent_count));
    }
}

bool Send() {
    bool sent = data.fresh ? OSDIB_SendAll() : OSDIB_Send(data.sent, data.sent_count);
    data.fresh = false;
    return sent;
}

}  // namespace

HRESULT W32DEV_CreateDevice() {
    return DD_OK;
}

HRESULT W32DEV_SetCooperativeLevel() {
    return OSWIN_Exists() ? DD_OK : DDERR_INVALIDPARAMS;
}

// The shared layer has already refused every mode but 32 bits at a size it can hold. No mode
// is switched: the frame is scaled to the desktop instead.
HRESULT W32DEV_SetDisplayMode(DWORD width, DWORD height) {
    data.frame_width = static_cast<int>(width);
    data.frame_height = static_cast<int>(height);
    data.shown.reset(new (std::nothrow) std::uint32_t[std::size_t(width) * height]);
    data.has_frame = false;
    data.layout_changed = true;
    return data.shown != nullptr ? DD_OK : DDERR_GENERIC;
}

LONG W32DEV_SurfacePitch(DWORD row_bytes) {
    return static_cast<LONG>((row_bytes + PITCH_ALIGN - 1) / PITCH_ALIGN * PITCH_ALIGN);
}

HRESULT W32DEV_Present(const void* pixels, LONG pitch, DWORD width, DWORD height) {
    if (data.lost || data.shown == nullptr) {
        return DDERR_SURFACELOST;
    }
    if (static_cast<int>(width) != data.frame_width ||
        static_cast<int>(height) != data.frame_height ||
        pitch < static_cast<LONG>(width * BYTES_PER_PIXEL)) {
        return DDERR_INVALIDPARAMS;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(pixels);
    data.sent_count = 0;
    if (!EnsureBitmap()) {
        if (data.lost) {
            return DDERR_SURFACELOST;
        }
        // Nothing shows (minimised): the frame is only kept, at the same pace.
        for (int y = 0; y < data.frame_height; ++y) {
            std::memcpy(ShownRow(y), bytes + std::ptrdiff_t{y} * pitch,
                        std::size_t(width) * BYTES_PER_PIXEL);
        }
        data.has_frame = true;
        OSPACE_Wait();
        return DD_OK;
    }
    TakeChangedRows(bytes, pitch);
    data.has_frame = true;
    DrawOverlays();
    OSPACE_Wait();
    if (!Send()) {
        data.lost = true;
        PLAT_LoseSurfaces();
        return DDERR_SURFACELOST;
    }
    return DD_OK;
}

HRESULT W32DEV_Restore() {
    if (!OSWIN_Exists()) {
        return DDERR_GENERIC;
    }
    data.lost = false;
    data.layout_changed = true;
    return DD_OK;
}

void W32DEV_WindowGone() {
    OSDIB_Drop();
    data.out_width = 0;
    data.out_height = 0;
    data.layout_changed = true;
    data.has_frame = false;
}

void W32DEV_LayoutChanged() {
    data.layout_changed = true;
}

void W32DEV_Redraw() {
    if (!data.has_frame || data.lost || !EnsureBitmap()) {
        return;
    }
    data.sent_count = 0;
    if (data.fresh) {
        ScaleShown(0, data.frame_width, 0, data.frame_height);
    }
    DrawOverlays();
    // Whatever the platform asked to be drawn again: all of it.
    data.fresh = true;
    Send();
}

bool W32DEV_ShownFrame(const void** pixels, int* pitch, int* width, int* height) {
    if (!data.has_frame || data.lost) {
        return false;
    }
    *pixels = data.shown.get();
    *pitch = data.frame_width * static_cast<int>(BYTES_PER_PIXEL);
    *width = data.frame_width;
    *height = data.frame_height;
    return true;
}

void W32DEV_Sizes(int* out_width, int* out_height, int* frame_width, int* frame_height) {
    *out_width = data.out_width;
    *out_height = data.out_height;
    *frame_width = data.frame_width;
    *frame_height = data.frame_height;
}
