// The native backend's display device: the frame's changed rows scaled (the shared scaler) into
// the window's bitmap, the overlays (timing graph, note) over them, only what changed sent, paced.
#include "platform/win32/backend/w32_device.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "platform/backend.h"
#include "platform/desktop/changed_areas.h"
#include "platform/desktop/changed_rows.h"
#include "platform/desktop/frame_place.h"
#include "platform/desktop/options.h"
#include "platform/desktop/overlay.h"
#include "platform/desktop/scale.h"
#include "platform/surfaces.h"
#include "platform/win32/backend/os_dib.h"
#include "platform/win32/backend/os_pace.h"

namespace {

constexpr DWORD BYTES_PER_PIXEL = 4;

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
    PLACE_Layout place;
    bool layout_changed = true;
    bool fresh = false;
    // What this present changed in the bitmap, to be sent.
    AREAS_List changed;
    // Where each overlay was drawn into the bitmap.
    OVERLAY_Track overlays;
};
DeviceData device;

std::uint32_t* ShownRow(int y) {
    return device.shown.get() + std::ptrdiff_t{y} * device.frame_width;
}

// Scales shown columns [x0, x1) of rows [y0, y1) into the frame's area of the bitmap.
SCALE_Rect ScaleShown(int x0, int x1, int y0, int y1) {
    int pitch = 0;
    auto* pixels = static_cast<std::uint8_t*>(OSDIB_Pixels(&pitch));
    const SCALE_Source32 source{device.shown.get(), std::ptrdiff_t{device.frame_width} * 4,
                                device.frame_width, device.frame_height};
    const SCALE_Target32 target{pixels, pitch, device.place.area, device.place.column_of.get()};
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
    if (!device.layout_changed && width == device.place.out_width &&
        height == device.place.out_height) {
        return true;
    }
    PLACE_Forget(&device.place);
    OVERLAY_Forget(&device.overlays);
    if (!OSDIB_Prepare(width, height) ||
        !PLACE_Lay(&device.place, device.frame_width, device.frame_height, width, height,
                   OPT_FrameArea(width, height, device.frame_width, device.frame_height))) {
        device.lost = true;
        PLAT_LoseSurfaces();
        return false;
    }
    device.layout_changed = false;
    device.fresh = true;
    return true;
}

void ScaleRun(void* /*context*/, int x0, int x1, int y0, int y1) {
    AREAS_Add(&device.changed, ScaleShown(x0, x1, y0, y1));
}

// Takes the frame's rows that differ from the ones shown into the copy and scales each run of
// them (only their changed columns) into the bitmap, marking what changed; a fresh bitmap
// takes every row.
void TakeChangedRows(const std::uint8_t* pixels, LONG pitch) {
    const ROWS_Frame frame{pixels, pitch, device.frame_width, device.frame_height};
    ROWS_TakeChanged(frame, device.shown.get(),
                     std::ptrdiff_t{device.frame_width} * BYTES_PER_PIXEL,
                     device.fresh || !device.has_frame, ScaleRun, nullptr);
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
    const SCALE_Rect under = PLACE_FrameUnder(device.place, rect);
    if (under.w > 0) {
        ScaleShown(under.x, under.x + under.w, under.y, under.y + under.h);
    }
    AREAS_Add(&device.changed, rect);
}

// The overlays (the timing graph, the note) over the frame, in order: each all of it where it
// is new or moved, else only what the frame's changed rows (and the overlays before) covered and
// what it changed itself. One gone or moved has what it covered put back first.
void DrawOverlays() {
    const std::int64_t now = OSPACE_NowNs();
    for (int i = 0; i < OVERLAY_COUNT; ++i) {
        const SCALE_Rect rect = OVERLAY_Rect(i, device.place.area, now);
        SCALE_Rect left;
        const bool whole = OVERLAY_Moved(&device.overlays, i, rect, &left);
        if (whole && left.w > 0) {
            RestoreUnder(left);
        }
        if (rect.w <= 0) {
            continue;
        }
        int pitch = 0;
        void* pixels = OSDIB_Pixels(&pitch);
        AREAS_Add(&device.changed, OVERLAY_Draw(i, pixels, pitch, rect, OSPACE_PeriodNs(), whole,
                                                device.changed.rect, device.changed.count));
    }
}

bool Send() {
    OS_Rect sent[AREAS_MAX];
    for (int i = 0; i < device.changed.count; ++i) {
        const SCALE_Rect& rect = device.changed.rect[i];
        sent[i] = OS_Rect{rect.x, rect.y, rect.w, rect.h};
    }
    bool sent_all = device.fresh ? OSDIB_SendAll() : OSDIB_Send(sent, device.changed.count);
    device.fresh = false;
    return sent_all;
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
    device.frame_width = static_cast<int>(width);
    device.frame_height = static_cast<int>(height);
    device.shown.reset(new (std::nothrow) std::uint32_t[std::size_t(width) * height]);
    device.has_frame = false;
    device.layout_changed = true;
    return device.shown != nullptr ? DD_OK : DDERR_GENERIC;
}

LONG W32DEV_SurfacePitch(DWORD row_bytes) {
    return PLACE_SurfacePitch(row_bytes);
}

HRESULT W32DEV_Present(const void* pixels, LONG pitch, DWORD width, DWORD height) {
    if (device.lost || device.shown == nullptr) {
        return DDERR_SURFACELOST;
    }
    if (static_cast<int>(width) != device.frame_width ||
        static_cast<int>(height) != device.frame_height ||
        pitch < static_cast<LONG>(width * BYTES_PER_PIXEL)) {
        return DDERR_INVALIDPARAMS;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(pixels);
    device.changed.count = 0;
    if (!EnsureBitmap()) {
        if (device.lost) {
            return DDERR_SURFACELOST;
        }
        // Nothing shows (minimised): the frame is only kept, at the same pace.
        for (int y = 0; y < device.frame_height; ++y) {
            std::memcpy(ShownRow(y), bytes + std::ptrdiff_t{y} * pitch,
                        std::size_t(width) * BYTES_PER_PIXEL);
        }
        device.has_frame = true;
        OSPACE_Wait();
        return DD_OK;
    }
    TakeChangedRows(bytes, pitch);
    device.has_frame = true;
    DrawOverlays();
    OSPACE_Wait();
    if (!Send()) {
        device.lost = true;
        PLAT_LoseSurfaces();
        return DDERR_SURFACELOST;
    }
    return DD_OK;
}

HRESULT W32DEV_Restore() {
    if (!OSWIN_Exists()) {
        return DDERR_GENERIC;
    }
    device.lost = false;
    device.layout_changed = true;
    return DD_OK;
}

void W32DEV_WindowGone() {
    OSDIB_Drop();
    PLACE_Forget(&device.place);
    device.layout_changed = true;
    device.has_frame = false;
}

void W32DEV_LayoutChanged() {
    device.layout_changed = true;
}

void W32DEV_Redraw() {
    if (!device.has_frame || device.lost || !EnsureBitmap()) {
        return;
    }
    device.changed.count = 0;
    if (device.fresh) {
        ScaleShown(0, device.frame_width, 0, device.frame_height);
    }
    DrawOverlays();
    // Whatever the platform asked to be drawn again: all of it.
    device.fresh = true;
    Send();
}

bool W32DEV_ShownFrame(const void** pixels, int* pitch, int* width, int* height) {
    if (!device.has_frame || device.lost) {
        return false;
    }
    *pixels = device.shown.get();
    *pitch = device.frame_width * static_cast<int>(BYTES_PER_PIXEL);
    *width = device.frame_width;
    *height = device.frame_height;
    return true;
}

void W32DEV_Sizes(int* out_width, int* out_height, int* frame_width, int* frame_height) {
    *out_width = device.place.out_width;
    *out_height = device.place.out_height;
    *frame_width = device.frame_width;
    *frame_height = device.frame_height;
}
