// The SDL2 backend's glyphs: one line of text rendered with SDL_ttf in a font fontconfig finds.
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <string>

#include "platform/backend.h"
#include "platform/posix/library.h"

namespace {

// A monospaced font every Debian desktop has (fonts-dejavu-core); fontconfig picks the
// nearest one when it is missing.
constexpr const char* FONT_NAME = "DejaVu Sans Mono";
// At SDL_ttf's 72 dpi this gives lines 16 pixels high for DejaVu's metrics.
constexpr int FONT_POINTS = 13;

// Where fonts-dejavu-core puts it, opened without asking fontconfig: fontconfig's start (some
// 30 ms of reading its caches) would stall the frame that first shows text. Fontconfig finds
// the nearest font only where this file is missing.
constexpr const char* FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// SDL_ttf and fontconfig are opened when first needed, not linked: with FreeType, HarfBuzz
// and GLib behind them they are some 1.3 MB of every run, most of which never shows any text.
// Opening SDL_ttf takes about 4 ms of the first text.
constexpr const char* TTF_LIBRARY = "libSDL2_ttf-2.0.so.0";
constexpr const char* FONTCONFIG_LIBRARY = "libfontconfig.so.1";

struct Calls {
    decltype(&TTF_WasInit) ttf_was_init;
    decltype(&TTF_Init) ttf_init;
    decltype(&TTF_OpenFont) ttf_open_font;
    decltype(&TTF_RenderUTF8_Solid) ttf_render_solid;
    decltype(&FcInitLoadConfigAndFonts) fc_init;
    decltype(&FcNameParse) fc_name_parse;
    decltype(&FcConfigSubstitute) fc_config_substitute;
    decltype(&FcDefaultSubstitute) fc_default_substitute;
    decltype(&FcFontMatch) fc_font_match;
    decltype(&FcPatternGetString) fc_pattern_get_string;
    decltype(&FcPatternDestroy) fc_pattern_destroy;
    decltype(&FcConfigDestroy) fc_config_destroy;
};

// The font outlives every window and device: finding and opening it is slow and its result
// never changes. The last rendering is kept until the next one, as the hook promises.
struct Text {
    bool tried = false;
    Calls calls{};
    TTF_Font* font = nullptr;
    SDL_Surface* glyphs = nullptr;
};
Text ttf;

// The loader's reason on standard error: a library of a broken installation, whose text is
// then left out.
bool SayMissing(const std::string& why) {
    std::fprintf(stderr, "bandroll: no text can be shown: %s\n", why.c_str());
    return false;
}

// Opens SDL_ttf for good and finds its calls.
bool LoadTtf(Calls* c) {
    std::string why;
    return LIBRARY_Open(TTF_LIBRARY,
                        {{"TTF_WasInit", &c->ttf_was_init},
                         {"TTF_Init", &c->ttf_init},
                         {"TTF_OpenFont", &c->ttf_open_font},
                         {"TTF_RenderUTF8_Solid", &c->ttf_render_solid}},
                        &why) ||
           SayMissing(why);
}

// Opens fontconfig for good and finds its calls.
bool LoadFontconfig(Calls* c) {
    std::string why;
    return LIBRARY_Open(FONTCONFIG_LIBRARY,
                        {{"FcInitLoadConfigAndFonts", &c->fc_init},
                         {"FcNameParse", &c->fc_name_parse},
                         {"FcConfigSubstitute", &c->fc_config_substitute},
                         {"FcDefaultSubstitute", &c->fc_default_substitute},
                         {"FcFontMatch", &c->fc_font_match},
                         {"FcPatternGetString", &c->fc_pattern_get_string},
                         {"FcPatternDestroy", &c->fc_pattern_destroy},
                         {"FcConfigDestroy", &c->fc_config_destroy}},
                        &why) ||
           SayMissing(why);
}

std::string FindFontFile(const Calls& c) {
    std::string file;
    FcConfig* config = c.fc_init();
    if (config == nullptr) {
        return file;
    }
    FcPattern* pattern = c.fc_name_parse(reinterpret_cast<const FcChar8*>(FONT_NAME));
    if (pattern != nullptr) {
        c.fc_config_substitute(config, pattern, FcMatchPattern);
        c.fc_default_substitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = c.fc_font_match(config, pattern, &result);
        FcChar8* path = nullptr;
        if (match != nullptr &&
            c.fc_pattern_get_string(match, FC_FILE, 0, &path) == FcResultMatch) {
            file = reinterpret_cast<const char*>(path);
        }
        if (match != nullptr) {
            c.fc_pattern_destroy(match);
        }
        c.fc_pattern_destroy(pattern);
    }
    // Only our own configuration is released, never with FcFini: fontconfig's process-wide
    // state is shared with other libraries in the process (SDL's window decorations on
    // Wayland use it too).
    c.fc_config_destroy(config);
    return file;
}

TTF_Font* Font() {
    if (ttf.tried) {
        return ttf.font;
    }
    ttf.tried = true;
    const Calls& c = ttf.calls;
    if (!LoadTtf(&ttf.calls) || (c.ttf_was_init() == 0 && c.ttf_init() != 0)) {
        return nullptr;
    }
    ttf.font = c.ttf_open_font(FONT_FILE, FONT_POINTS);
    if (ttf.font == nullptr && LoadFontconfig(&ttf.calls)) {
        const std::string file = FindFontFile(c);
        if (!file.empty()) {
            ttf.font = c.ttf_open_font(file.c_str(), FONT_POINTS);
        }
    }
    return ttf.font;
}

}  // namespace

bool BACKEND_RenderText(const char* text, int length, BACKEND_Glyphs* glyphs) {
    if (Font() == nullptr) {
        return false;
    }
    *glyphs = BACKEND_Glyphs{nullptr, 0, 0, 0};
    if (length == 0) {
        return true;
    }
    // SDL_ttf wants a terminated string. The layer's texts are UTF-8 (a note names files, F10's
    // its factor with a multiplication sign); the program's own are ASCII.
    const std::string line(text, static_cast<std::size_t>(length));
    SDL_Surface* rendered =
        ttf.calls.ttf_render_solid(Font(), line.c_str(), SDL_Color{255, 255, 255, 255});
    if (rendered == nullptr) {
        return false;
    }
    SDL_FreeSurface(ttf.glyphs);
    ttf.glyphs = rendered;
    // Solid rendering gives an 8-bit palettised surface whose index 0 is the background.
    *glyphs = BACKEND_Glyphs{static_cast<const BYTE*>(rendered->pixels), rendered->w, rendered->h,
                             rendered->pitch};
    return true;
}
