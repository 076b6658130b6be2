// The web backend: the layer's hooks on a browser page, through the page's script (page.js).
//
// The program's loop blocks; Asyncify lets it yield to the browser where it waits: Flip waits
// for the next animation frame, WaitMessage for the page's next event, a message box for its
// OK button. Everything else is a plain call into the page.
#include <emscripten.h>
#include <wasm_simd128.h>

#include <cstddef>
#include <cstdint>

#include "platform/backend.h"
#include "platform/clocks.h"
#include "platform/common/params.h"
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
// The fourth byte of a pixel: the canvas's alpha (opaque), the surface's unused 0.
constexpr std::uint8_t WEB_OPAQUE = 0xFF;
constexpr std::uint8_t WEB_UNUSED = 0;

struct PageState {
    bool active = false;  // what the program was last told
    bool lost = false;
    DWORD frame_width = 0;
    DWORD frame_height = 0;
    LONG pitch = 0;
    // The buffer last shown, left in the canvas's byte order; the flip chain's front buffer.
    std::uint32_t* shown = nullptr;
};
PageState page;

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
EM_ASYNC_JS(void, web_show_frame, (const std::uint32_t* rgba, int width, int height), {
    await BandrollPage.animationFrame();
    BandrollPage.draw(HEAPU8.buffer, rgba, width, height);
});
EM_ASYNC_JS(void, web_box, (const char* text, const char* caption), {
    await BandrollPage.box(UTF8ToString(caption), UTF8ToString(text));
});
EM_ASYNC_JS(int, web_run_again, (int exit_code), {
    return (await BandrollPage.ended(exit_code)) ? 1 : 0;
});
// clang-format on

void SetActive(HWND hwnd, bool active) {
    if (hwnd == nullptr || page.active == active) {
        return;
    }
    page.active = active;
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
            const bool was = page.active;
            SetActive(hwnd, a != 0);
            return was != page.active;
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
            page.lost = true;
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

// Surface words are 0x00RRGGBB (bytes B, G, R, 0); the canvas takes bytes R, G, B, A. Swapping
// the first and third byte of each pixel is its own inverse, so one loop converts either way:
// one byte shuffle per four pixels, the fourth byte then set to the given value.
void WebSwapRedBlue(std::uint32_t* pixels, DWORD width, DWORD height, LONG pitch,
                    std::uint8_t fourth) {
    const v128_t keep = wasm_i32x4_splat(0x00FFFFFF);
    const v128_t top = wasm_i32x4_splat(static_cast<std::int32_t>(std::uint32_t{fourth} << 24));
    for (DWORD y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint8_t*>(pixels) + std::size_t{y} * pitch;
        DWORD x = 0;
        for (; x + 4 <= width; x += 4) {
            std::uint8_t* at = row + std::size_t{x} * WEB_BYTES_PER_PIXEL;
            const v128_t swapped =
                wasm_i8x16_shuffle(wasm_v128_load(at), wasm_v128_load(at), 2, 1, 0, 3, 6, 5, 4, 7,
                                   10, 9, 8, 11, 14, 13, 12, 15);
            wasm_v128_store(at, wasm_v128_or(wasm_v128_and(swapped, keep), top));
        }
        for (; x < width; ++x) {
            std::uint8_t* at = row + std::size_t{x} * WEB_BYTES_PER_PIXEL;
            const std::uint8_t first = at[0];
            at[0] = at[2];
            at[2] = first;
            at[3] = fourth;
        }
    }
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
    page.active = false;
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
    page.frame_width = width;
    page.frame_height = height;
    web_frame_size(static_cast<int>(width), static_cast<int>(height));
    return DD_OK;
}

LONG BACKEND_SurfacePitch(DWORD row_bytes) {
    return static_cast<LONG>(row_bytes);
}

// The canvas reads the frame where it lies: the buffer is converted in place, one pass, and
// handed to putImageData. The flip chain gives the program the other buffer to draw next, which
// it writes whole; this one is read again only to repeat the frame after a loss, and Restore
// puts it back in the surface's order first.
HRESULT BACKEND_Present(const void* pixels, LONG pitch, DWORD width, DWORD height) {
    if (page.lost) {
        return DDERR_SURFACELOST;
    }
    if (width != page.frame_width || height != page.frame_height ||
        pitch != static_cast<LONG>(width * WEB_BYTES_PER_PIXEL)) {
        return DDERR_INVALIDPARAMS;
    }
    // The layer's own surface memory, handed over read-only to every backend; this one owns
    // the conversion's undoing (BACKEND_Restore).
    auto* words = static_cast<std::uint32_t*>(const_cast<void*>(pixels));
    WebSwapRedBlue(words, width, height, pitch, WEB_OPAQUE);
    page.shown = words;
    page.pitch = pitch;
    web_show_frame(words, static_cast<int>(width), static_cast<int>(height));
    return DD_OK;
}

// The shared code allocates the flip chain.
bool BACKEND_ChainMemory(std::size_t /*stride*/, DWORD /*rows*/, BYTE* /*buffers*/[2]) {
    return false;
}

HRESULT BACKEND_Restore() {
    if (page.shown != nullptr) {
        WebSwapRedBlue(page.shown, page.frame_width, page.frame_height, page.pitch, WEB_UNUSED);
        page.shown = nullptr;
    }
    page.lost = false;
    return DD_OK;
}

void BACKEND_TextDrawn(LPCSTR, int, int, DWORD, int) {}

bool BACKEND_RunAgain(int exit_code) {
    if (web_run_again(exit_code) == 0) {
        return false;
    }
    PLAT_ResetShared();
    page = PageState{};
    return true;
}

int BACKEND_ExitCode(int exit_code) {
    return exit_code;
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
