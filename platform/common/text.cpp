// Device contexts on surface memory and one line of text, from glyphs the backend renders.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "platform/backend.h"
#include "platform/common/internal.h"
#include "platform/text.h"

// Hands out drawing contexts over surface memory and draws text into them. PLAT_OpenDC claims a
// free slot in a small fixed pool, and the slot's address serves as the HDC; later calls look that
// handle up through open_context, which refuses a closed one. TextOutA has the backend render the
// string to 8-bit glyphs, and blit writes them as 32-bit pixels straight into the surface with the
// slot's colour and background mode.
struct PlatDeviceContext {
    bool open;
    BYTE* pixels;
    LONG stride;
    DWORD width;
    DWORD height;
    int bk_mode;
    COLORREF color;
};

namespace {

constexpr std::uint32_t OPAQUE_BACKGROUND = 0x00FFFFFF;

// One context per surface of the flip chain.
constexpr int CONTEXTS = 2;

struct ContextPool {
    PlatDeviceContext contexts[CONTEXTS] = {};
};
ContextPool context_pool;

PlatDeviceContext* open_context(HDC hdc) {
    // The handle is only compared with the slots' addresses, not dereferenced, so null or a
    // foreign value simply finds nothing.
    for (PlatDeviceContext& dc : context_pool.contexts) {
        if (&dc == hdc && dc.open) {
            return &dc;
        }
    }
    return nullptr;
}

// COLORREF is 0x00BBGGRR; surfaces hold 0x00RRGGBB.
std::uint32_t surface_word(COLORREF color) {
    // For example 0x00112233 has red 0x33, green 0x22 and blue 0x11, and becomes 0x00332211.
    const std::uint32_t red = color & 0xFF;
    const std::uint32_t green = (color >> 8) & 0xFF;
    const std::uint32_t blue = (color >> 16) & 0xFF;
    return red << 16 | green << 8 | blue;
}

// Copies the rendered glyphs (8-bit, 0 is the background) onto the context at (x, y), only
// where they land on the surface.
void blit(const PlatDeviceContext& dc, const BACKEND_Glyphs& glyphs, int x, int y) {
    const std::uint32_t ink = surface_word(dc.color);
    const bool opaque = dc.bk_mode == OPAQUE;
    // Clips in glyph coordinates, in 64 bits so that negating or subtracting x cannot overflow. On
    // a 640-wide context, glyphs 10 wide at x = -3 keep columns 3 to 9, and at x = 636 columns 0
    // to 3. Text wholly outside leaves an empty range, and the loops do nothing.
    const std::int64_t first_col = std::max<std::int64_t>(0, -std::int64_t{x});
    const std::int64_t last_col = std::min<std::int64_t>(glyphs.width, std::int64_t{dc.width} - x);
    const std::int64_t first_row = std::max<std::int64_t>(0, -std::int64_t{y});
    const std::int64_t last_row =
        std::min<std::int64_t>(glyphs.height, std::int64_t{dc.height} - y);
    for (std::int64_t row = first_row; row < last_row; ++row) {
        const BYTE* src = glyphs.pixels + row * glyphs.pitch;
        BYTE* dst = dc.pixels + (y + row) * std::int64_t{dc.stride};
        for (std::int64_t col = first_col; col < last_col; ++col) {
            const bool glyph = src[col] != 0;
            if (!glyph && !opaque) {
                continue;
            }
            const std::uint32_t word = glyph ? ink : OPAQUE_BACKGROUND;
            // Copied bytewise because neither pixels nor stride is checked for 32-bit alignment.
            std::memcpy(dst + (x + col) * 4, &word, sizeof word);
        }
    }
}

}  // namespace

HDC PLAT_OpenDC(BYTE* pixels, LONG stride, DWORD width, DWORD height) {
    for (PlatDeviceContext& dc : context_pool.contexts) {
        if (!dc.open) {
            // Every field is set again, so a reused slot starts opaque with black text whatever
            // its last user chose.
            dc = PlatDeviceContext{true, pixels, stride, width, height, OPAQUE, 0};
            return &dc;
        }
    }
    return nullptr;
}

bool PLAT_CloseDC(HDC hdc) {
    PlatDeviceContext* dc = open_context(hdc);
    if (dc == nullptr) {
        return false;
    }
    dc->open = false;
    return true;
}

void PLAT_ResetText() {
    context_pool = ContextPool{};
}

int SetBkMode(HDC hdc, int mode) {
    HRESULT ignored = 0;
    // An injected failure becomes a null context, so it leaves by the same path as a bad handle.
    PlatDeviceContext* dc = BACKEND_Fails("SetBkMode", &ignored) ? nullptr : open_context(hdc);
    if (dc == nullptr || (mode != TRANSPARENT && mode != OPAQUE)) {
        return 0;
    }
    return std::exchange(dc->bk_mode, mode);
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
    HRESULT ignored = 0;
    PlatDeviceContext* dc = BACKEND_Fails("SetTextColor", &ignored) ? nullptr : open_context(hdc);
    if (dc == nullptr) {
        return CLR_INVALID;
    }
    return std::exchange(dc->color, color);
}

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c) {
    HRESULT ignored = 0;
    PlatDeviceContext* dc = BACKEND_Fails("TextOutA", &ignored) ? nullptr : open_context(hdc);
    if (dc == nullptr || c < 0 || (lpString == nullptr && c > 0)) {
        return FALSE;
    }
    // Null gets this far only with c == 0; the empty string spares the backend and the std::string
    // below a null pointer.
    const char* text = lpString == nullptr ? "" : lpString;
    BACKEND_Glyphs glyphs{};
    if (!BACKEND_RenderText(text, c, &glyphs)) {
        return FALSE;
    }
    blit(*dc, glyphs, x, y);
    // The observer gets a terminated copy: c may stop short of the caller's terminator.
    const std::string drawn(text, static_cast<std::size_t>(c));
    BACKEND_TextDrawn(drawn.c_str(), x, y, dc->color, dc->bk_mode);
    return TRUE;
}
