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
struct TextData {
    bool made = false;
    std::string text;
    int width = 0;
    std::vector<BYTE> glyphs;
};
TextData data;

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
    if (!data.made || line != data.text) {
        data.made = true;
        data.text = line;
        data.width = length == 0 ? 0 : web_text_width(text, length);
        data.glyphs.assign(static_cast<std::size_t>(data.width) * WEB_LINE_HEIGHT, 0);
        if (data.width > 0) {
            web_text_glyphs(text, length, data.glyphs.data(), data.width, WEB_LINE_HEIGHT);
        }
    }
    *glyphs = BACKEND_Glyphs{data.glyphs.data(), data.width, WEB_LINE_HEIGHT, data.width};
    return true;
}
