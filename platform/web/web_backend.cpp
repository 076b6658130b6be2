// The web backend: the layer's hooks on a browser page, through the page's script (page.js).
//
// The program's loop blocks; Asyncify lets it yield to the browser where it waits: Flip waits
// for the next animation frame, WaitMessage for the page's next event, a message box for its
// OK button. Everything else is a plain call into the page.
#include <emscripten.h>
#include <wasm_simd128.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/backend.h"
#include "platform/clocks.h"
#include "platform/common/params.h"
#include "platform/desktop/changed_rows.h"
#include "platform/surfaces.h"
#include "platform/window.h"

namespace {

// What the page queues for the program; the same numbers are in page.js.
enum WebEvent {
    WEB_NO_EVENT = 0,
    WEB_KEY = 1,          // a: virtual-key code, b: 1 when auto-repeated
    WEB_ACTIVE = 2,       // a: 1 when the page is shown and focused, 0 otherwise
    WEB_POINTER = 3,      // the pointer moved over the picture
    WEB_RESTART = 4,      // a new picture is in place: end this run
    WEB_CANVAS_LOST = 5,  // the browser dropped the canvas's pixels
};

// Frames larger than this on a side are refused rather than allocated.
constexpr DWORD WEB_MAX_FRAME_SIDE = 4096;
constexpr int WEB_BYTES_PER_PIXEL = 4;
// The canvas's alpha byte: opaque.
constexpr std::uint32_t WEB_OPAQUE = 0xFF000000;

struct WebData {
    bool active = false;  // what the program was last told
    bool lost = false;
    DWORD frame_width = 0;
    DWORD frame_height = 0;
    // The frame last presented, as the program drew it: the flip chain's front buffer, which the
    // program never draws on. The next frame is compared with it; null when the canvas has to be
    // drawn whole (the first frame, after a loss).
    const std::uint32_t* shown = nullptr;
    // The canvas's picture in its own byte order, frame_width x frame_height, handed to
    // putImageData; only what changed is converted into it.
    std::vector<std::uint32_t> image;
};
WebData data;

// What one present converted: the frame it reads and the rectangle it has changed so far
// (empty while x0 >= x1), which is all the canvas is sent.
struct WebDirty {
    const std::uint8_t* frame;
    LONG pitch;
    int x0;
    int x1;
    int y0;
    int y1;
};

// clang-format off
EM_JS(int, web_take_event, (int* a, int* b), {
    const e = BandrollPage.takeEvent();
    if (!e) return 0;
    HEAP32[a >> 2] = e[1];
    HEAP32[b >> 2] = e[2];
    return e[0];
});
EM_ASYNC_JS(void, web_wait_event, (), { await BandrollPage.eventArrived(); });
EM_JS(int, web_page_active, (), { return BandrollPage.active() ? 1 : 0; });
EM_JS(void, web_screen_size, (int* width, int* height), {
    HEAP32[width >> 2] = screen.width;
    HEAP32[height >> 2] = screen.height;
});
EM_JS(void, web_show_cursor, (int visible), { BandrollPage.showCursor(visible !== 0); });
EM_JS(void, web_keep_screen_on, (int on), { BandrollPage.keepScreenOn(on !== 0); });
EM_JS(void, web_frame_size, (int width, int height), { BandrollPage.frameSize(width, height); });
EM_ASYNC_JS(void, web_show_frame, (const std::uint32_t* rgba, int width, int height, int x, int y,
                                   int w, int h), {
    await BandrollPage.animationFrame();
    BandrollPage.draw(HEAPU8.buffer, rgba, width, height, x, y, w, h);
});
EM_ASYNC_JS(void, web_box, (const char* text, const char* caption), {
    await BandrollPage.box(UTF8ToString(caption), UTF8ToString(text));
});
EM_ASYNC_JS(int, web_run_again, (int exit_code), {
    return (await BandrollPage.ended(exit_code)) ? 1 : 0;
});
// clang-format on

void SetActive(HWND hwnd, bool active) {
    if (hwnd == nullptr || data.active == active) {
        return;
    }
    data.active = active;
    PLAT_Activate(hwnd, active);
}

// Hands one event from the page to the program; true when a message was posted or sent.
bool Deliver(int kind, int a, int b) {
    HWND hwnd = PLAT_MainWindow();
    switch (kind) {
        case WEB_KEY: {
            if (hwnd == nullptr) {
                return false;
            }
            // The page knows no scan codes; b says whether the key was already down.
            PostMessageA(hwnd, WM_KEYDOWN, static_cast<WPARAM>(a), PLAT_KeyDownParam(0, b != 0));
            return true;
        }
        case WEB_ACTIVE: {
            const bool was = data.active;
            SetActive(hwnd, a != 0);
            return was != data.active;
        }
        case WEB_POINTER:
            if (hwnd == nullptr) {
                return false;
            }
            SendMessageA(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd),
                         PLAT_SetCursorClientMoveParam());
            return true;
        case WEB_RESTART:
            // Ended as on ESC, so that the program shuts down in its own order.
            if (hwnd != nullptr) {
                PostMessageA(hwnd, WM_CLOSE, 0, 0);
            } else {
                PostQuitMessage(0);
            }
            return true;
        case WEB_CANVAS_LOST:
            data.lost = true;
            PLAT_LoseSurfaces();
            return false;
        default:
            return false;
    }
}

bool DeliverQueued() {
    bool delivered = false;
    int a = 0;
    int b = 0;
    for (int kind = web_take_event(&a, &b); kind != WEB_NO_EVENT; kind = web_take_event(&a, &b)) {
        delivered |= Deliver(kind, a, b);
    }
    return delivered;
}

// Surface words are 0x00RRGGBB (bytes B, G, R, 0); the canvas takes bytes R, G, B, A. Converts
// the changed rows' changed columns into the canvas's picture, one byte shuffle per four pixels,
// and widens the rectangle the canvas is sent to cover them.
void WebConvertRun(void* context, int x0, int x1, int y0, int y1) {
    auto* dirty = static_cast<WebDirty*>(context);
    const std::size_t width = data.frame_width;
    const v128_t keep = wasm_i32x4_splat(0x00FFFFFF);
    const v128_t alpha = wasm_i32x4_splat(static_cast<std::int32_t>(WEB_OPAQUE));
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* in = dirty->frame + std::ptrdiff_t{y} * dirty->pitch;
        std::uint32_t* out = data.image.data() + std::size_t(y) * width;
        int x = x0;
        for (; x + 4 <= x1; x += 4) {
            const v128_t pixels = wasm_v128_load(in + std::size_t(x) * WEB_BYTES_PER_PIXEL);
            const v128_t swapped = wasm_i8x16_shuffle(pixels, pixels, 2, 1, 0, 3, 6, 5, 4, 7, 10, 9,
                                                      8, 11, 14, 13, 12, 15);
            wasm_v128_store(out + x, wasm_v128_or(wasm_v128_and(swapped, keep), alpha));
        }
        for (; x < x1; ++x) {
            const std::uint8_t* at = in + std::size_t(x) * WEB_BYTES_PER_PIXEL;
            out[x] = WEB_OPAQUE | std::uint32_t{at[0]} << 16 | std::uint32_t{at[1]} << 8 | at[2];
        }
    }
    if (dirty->x0 >= dirty->x1) {
        *dirty = WebDirty{dirty->frame, dirty->pitch, x0, x1, y0, y1};
        return;
    }
    dirty->x0 = x0 < dirty->x0 ? x0 : dirty->x0;
    dirty->x1 = x1 > dirty->x1 ? x1 : dirty->x1;
    dirty->y1 = y1;  // runs come from the top down
}

}  // namespace

// ---- Hooks -------------------------------------------------------------------------------

// A page has no command line worth reading: whatever comes runs the program.
bool BACKEND_Start(int, char**, int*) {
    return true;
}

bool BACKEND_Fails(const char*, HRESULT*) {
    return false;
}

void BACKEND_PumpEvents(bool wait) {
    bool delivered = DeliverQueued();
    // The page resolves the wait only when it queues an event: no spinning, no CPU.
    while (wait && !delivered) {
        web_wait_event();
        delivered = DeliverQueued();
    }
}

void BACKEND_ScreenSize(int* width, int* height) {
    web_screen_size(width, height);
}

bool BACKEND_WindowCreated(HWND, LPCSTR, int, int) {
    return true;
}
void BACKEND_WindowShown(HWND, bool) {}

// A window given the keyboard is active at once when the page is shown and focused; the
// page's own focus and visibility events say so later otherwise.
void BACKEND_WindowFocused(HWND hwnd) {
    SetActive(hwnd, web_page_active() != 0);
}

void BACKEND_WindowDestroyed(HWND) {
    data.active = false;
}

void BACKEND_ShowCursor(bool visible) {
    web_show_cursor(visible ? 1 : 0);
}

// The page asks the browser to keep the screen on (a wake lock) while either is refused.
void BACKEND_AllowScreenSaver(bool allowed) {
    web_keep_screen_on(allowed ? 0 : 1);
}
void BACKEND_AllowMonitorPower(bool) {}

HRESULT BACKEND_CreateDevice() {
    return DD_OK;
}

HRESULT BACKEND_SetCooperativeLevel(HWND, DWORD) {
    return DD_OK;
}

HRESULT BACKEND_SetDisplayMode(DWORD width, DWORD height, DWORD bpp) {
    if (bpp != 32 || width == 0 || height == 0 || width > WEB_MAX_FRAME_SIDE ||
        height > WEB_MAX_FRAME_SIDE) {
        return DDERR_UNSUPPORTEDMODE;
    }
    data.frame_width = width;
    data.frame_height = height;
    data.image.assign(std::size_t{width} * height, WEB_OPAQUE);
    data.shown = nullptr;
    web_frame_size(static_cast<int>(width), static_cast<int>(height));
    return DD_OK;
}

LONG BACKEND_SurfacePitch(DWORD row_bytes) {
    return static_cast<LONG>(row_bytes);
}

// Only what changed since the frame shown is converted and sent to the canvas: the band, the
// text, nothing at all for a repeated frame. The front buffer still holds the frame presented
// last (the program draws on the back buffer only), so comparing with it finds exactly that.
HRESULT BACKEND_Present(const void* pixels, LONG pitch, DWORD width, DWORD height) {
    if (data.lost) {
        return DDERR_SURFACELOST;
    }
    if (width != data.frame_width || height != data.frame_height ||
        pitch != static_cast<LONG>(width * WEB_BYTES_PER_PIXEL)) {
        return DDERR_INVALIDPARAMS;
    }
    const auto* frame = static_cast<const std::uint8_t*>(pixels);
    WebDirty dirty{frame, pitch, 0, 0, 0, 0};
    ROWS_FindChanged(ROWS_Frame{frame, pitch, static_cast<int>(width), static_cast<int>(height)},
                     data.shown, pitch, data.shown == nullptr, WebConvertRun, &dirty);
    data.shown = static_cast<const std::uint32_t*>(pixels);
    web_show_frame(data.image.data(), static_cast<int>(width), static_cast<int>(height), dirty.x0,
                   dirty.y0, dirty.x1 - dirty.x0, dirty.y1 - dirty.y0);
    return DD_OK;
}

// The canvas may have lost its pixels, and the chain's buffers are made anew: the next frame is
// sent whole.
HRESULT BACKEND_Restore() {
    data.shown = nullptr;
    data.lost = false;
    return DD_OK;
}

void BACKEND_TextDrawn(LPCSTR, int, int, DWORD, int) {}

bool BACKEND_RunAgain(int exit_code) {
    if (web_run_again(exit_code) == 0) {
        return false;
    }
    PLAT_ResetShared();
    data = WebData{};
    return true;
}

// ---- The backend's own calls -------------------------------------------------------------

// The browser's monotonic clock in whole milliseconds, cut to 32 bits so that it wraps as
// the desktop's clocks do.
DWORD GetTickCount() {
    return static_cast<DWORD>(static_cast<std::uint64_t>(emscripten_get_now()));
}

DWORD timeGetTime() {
    return GetTickCount();
}

// A modal box in the page, and "caption: text" in the browser's console.
int MessageBoxA(HWND, LPCSTR lpText, LPCSTR lpCaption, UINT) {
    web_box(lpText != nullptr ? lpText : "", lpCaption != nullptr ? lpCaption : "");
    return IDOK;
}
