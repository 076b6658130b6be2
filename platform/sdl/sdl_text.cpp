// The SDL2 backend's glyphs: one line of text rendered with SDL_ttf in a font fontconfig finds.
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <string>

#include "platform/backend.h"

namespace {

// A monospaced font every Debian desktop has (fonts-dejavu-core); fontconfig picks the
// nearest one when it is missing.
constexpr const char* kFontName = "DejaVu Sans Mono";
// At SDL_ttf's 72 dpi this gives lines 16 pixels high for DejaVu's metrics.
constexpr int kFontPoints = 13;

// The font outlives every window and device: finding and opening it is slow and its result
// never changes. The last rendering is kept until the next one, as the hook promises.
struct TextData {
    bool tried = false;
    TTF_Font* font = nullptr;
    SDL_Surface* glyphs = nullptr;
};
TextData data;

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
    // Only our own configuration is released, never with FcFini: fontconfig's process-wide
    // state is shared with other libraries in the process (SDL's window decorations on
    // Wayland use it too).
    FcConfigDestroy(config);
    return file;
}

TTF_Font* font() {
    if (data.tried) {
        return data.font;
    }
    data.tried = true;
    if (TTF_WasInit() == 0 && TTF_Init() != 0) {
        return nullptr;
    }
    const std::string file = find_font_file();
    if (!file.empty()) {
        data.font = TTF_OpenFont(file.c_str(), kFontPoints);
    }
    return data.font;
}

}  // namespace

bool BACKEND_RenderText(const char* text, int length, BACKEND_Glyphs* glyphs) {
    if (font() == nullptr) {
        return false;
    }
    *glyphs = BACKEND_Glyphs{nullptr, 0, 0, 0};
    if (length == 0) {
        return true;
    }
    // SDL_ttf wants a terminated string.
    const std::string line(text, static_cast<std::size_t>(length));
    SDL_Surface* rendered =
        TTF_RenderText_Solid(font(), line.c_str(), SDL_Color{255, 255, 255, 255});
    if (rendered == nullptr) {
        return false;
    }
    SDL_FreeSurface(data.glyphs);
    data.glyphs = rendered;
    // Solid rendering gives an 8-bit palettised surface whose index 0 is the background.
    *glyphs = BACKEND_Glyphs{static_cast<const BYTE*>(rendered->pixels), rendered->w, rendered->h,
                             rendered->pitch};
    return true;
}
