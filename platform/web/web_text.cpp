// The web backend's glyphs: the browser draws the text (13 px monospace) and the page hands
// back which pixels it covered.
#include <emscripten.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace {

// The line the page draws: 16 pixels, the height of the desktop's text.
constexpr int WEB_LINE_HEIGHT = 16;

// The overlay draws the same text for a second at a time, so the last one is kept.
struct LastText {
    bool made = false;
    std::string text;
    int width = 0;
    std::vector<BYTE> glyphs;
};
LastText last_text;

// clang-format off
EM_JS(int, web_text_width, (const char* text, int length), {
    return BandrollPage.textWidth(UTF8ToString(text, length));
});
EM_JS(void, web_text_glyphs, (const char* text, int length, BYTE* out, int width, int height), {
    BandrollPage.textGlyphs(UTF8ToString(text, length), HEAPU8.subarray(out, out + width * height),
                            width, height);
});
// clang-format on

}  // namespace

bool BACKEND_RenderText(const char* text, int length, BACKEND_Glyphs* glyphs) {
    const std::string line(text, static_cast<std::size_t>(length));
    if (!last_text.made || line != last_text.text) {
        last_text.made = true;
        last_text.text = line;
        last_text.width = length == 0 ? 0 : web_text_width(text, length);
        last_text.glyphs.assign(static_cast<std::size_t>(last_text.width) * WEB_LINE_HEIGHT, 0);
        if (last_text.width > 0) {
            web_text_glyphs(text, length, last_text.glyphs.data(), last_text.width,
                            WEB_LINE_HEIGHT);
        }
    }
    *glyphs =
        BACKEND_Glyphs{last_text.glyphs.data(), last_text.width, WEB_LINE_HEIGHT, last_text.width};
    return true;
}
