// Device contexts on surface memory and one line of text drawn with SDL_ttf.
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "platform/backend.h"
#include "platform/common/internal.h"
#include "platform/text.h"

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

// A monospaced font every Debian desktop has (fonts-dejavu-core); fontconfig picks the
// nearest one when it is missing.
constexpr const char* kFontName = "DejaVu Sans Mono";
// At SDL_ttf's 72 dpi this gives lines 16 pixels high for DejaVu's metrics.
constexpr int kFontPoints = 13;
constexpr std::uint32_t kOpaqueBackground = 0x00FFFFFF;

// One context per surface of the flip chain.
constexpr int kContexts = 2;

struct TextData {
    PlatDeviceContext contexts[kContexts] = {};
};
TextData data;

// The font outlives resets: finding and opening it is slow and its result never changes.
struct FontData {
    bool tried = false;
    TTF_Font* font = nullptr;
};
FontData font_data;

std::string find_font_file() {
    std::string file;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr) {
        return file;
    }
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(kFontName));
    if (pattern != nullptr) {
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, pattern, &result);
        FcChar8* path = nullptr;
        if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
            file = reinterpret_cast<const char*>(path);
        }
        if (match != nullptr) {
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    // Only our own configuration is released: fontconfig's process-wide state is shared with
    // other libraries in the process (SDL's window decorations on Wayland use it too).
    FcConfigDestroy(config);
    return file;
}

TTF_Font* font() {
    if (font_data.tried) {
        return font_data.font;
    }
    font_data.tried = true;
    if (TTF_WasInit() == 0 && TTF_Init() != 0) {
        return nullptr;
    }
    const std::string file = find_font_file();
    if (!file.empty()) {
        font_data.font = TTF_OpenFont(file.c_str(), kFontPoints);
    }
    return font_data.font;
}

PlatDeviceContext* open_context(HDC hdc) {
    for (PlatDeviceContext& dc : data.contexts) {
        if (&dc == hdc && dc.open) {
            return &dc;
        }
    }
    return nullptr;
}

// COLORREF is 0x00BBGGRR; surfaces hold 0x00RRGGBB.
std::uint32_t surface_word(COLORREF color) {
    const std::uint32_t red = color & 0xFF;
    const std::uint32_t green = (color >> 8) & 0xFF;
    const std::uint32_t blue = (color >> 16) & 0xFF;
    return red << 16 | green << 8 | blue;
}

// Copies the rendered glyphs (8-bit, index 0 is the background) onto the context at (x, y),
// only where they land on the surface.
void blit(const PlatDeviceContext& dc, const SDL_Surface& glyphs, int x, int y) {
    const std::uint32_t ink = surface_word(dc.color);
    const bool opaque = dc.bk_mode == OPAQUE;
    const std::int64_t first_col = std::max<std::int64_t>(0, -std::int64_t{x});
    const std::int64_t last_col = std::min<std::int64_t>(glyphs.w, std::int64_t{dc.width} - x);
    const std::int64_t first_row = std::max<std::int64_t>(0, -std::int64_t{y});
    const std::int64_t last_row = std::min<std::int64_t>(glyphs.h, std::int64_t{dc.height} - y);
    for (std::int64_t row = first_row; row < last_row; ++row) {
        const auto* src = static_cast<const BYTE*>(glyphs.pixels) + row * glyphs.pitch;
        BYTE* dst = dc.pixels + (y + row) * std::int64_t{dc.stride};
        for (std::int64_t col = first_col; col < last_col; ++col) {
            const bool glyph = src[col] != 0;
            if (!glyph && !opaque) {
                continue;
            }
            const std::uint32_t word = glyph ? ink : kOpaqueBackground;
            std::memcpy(dst + (x + col) * 4, &word, sizeof word);
        }
    }
}

}  // namespace

HDC PLAT_OpenDC(BYTE* pixels, LONG stride, DWORD width, DWORD height) {
    for (PlatDeviceContext& dc : data.contexts) {
        if (!dc.open) {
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
    data = TextData{};
}

int SetBkMode(HDC hdc, int mode) {
    HRESULT ignored = 0;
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
    if (dc == nullptr || c < 0 || (lpString == nullptr && c > 0) || font() == nullptr) {
        return FALSE;
    }
    // SDL_ttf wants a terminated string; c may stop short of the caller's terminator.
    const std::string text(lpString == nullptr ? "" : lpString, static_cast<std::size_t>(c));
    if (!text.empty()) {
        const SDL_Color ink{255, 255, 255, 255};
        SDL_Surface* glyphs = TTF_RenderText_Solid(font(), text.c_str(), ink);
        if (glyphs == nullptr) {
            return FALSE;
        }
        blit(*dc, *glyphs, x, y);
        SDL_FreeSurface(glyphs);
    }
    BACKEND_TextDrawn(text.c_str(), x, y, dc->color, dc->bk_mode);
    return TRUE;
}
